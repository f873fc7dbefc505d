import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The built page goes to ../dist, which the native build embeds into the executable.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2021",
    modulePreload: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
