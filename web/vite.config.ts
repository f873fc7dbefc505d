import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The built page goes to ../dist, which the native build embeds into the executable.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "node",
    // The page's service tests talk to the real local service over loopback.
    globalSetup: ["src/testes/servicoLocal.ts"],
    // One service for the run: files take turns so that the rules one file sets do not catch another's requests.
    fileParallelism: false,
    projects: [
      { extends: true, test: { name: "pagina", include: ["src/**/*.test.ts", "src/**/*.test.tsx"], env: { TZ: "UTC" } } },
      // The text rules once more west of UTC, where a day read as UTC would fall on the day before.
      { extends: true, test: { name: "oeste", include: ["src/formatos/**/*.test.ts"], env: { TZ: "America/Sao_Paulo" } } },
    ],
  },
});
