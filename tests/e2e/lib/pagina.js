// The page's own modules for end-to-end tests: web/src/testes/paginaE2e.ts bundled with Vite (from web/'s
// packages) for a given service origin, to be injected into the running page as `window.quorlaTeste`.
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { raiz } from "./ambiente.js";

export async function modulosDaPagina(origem) {
  const web = path.join(raiz, "web");
  const vite = await import(pathToFileURL(createRequire(path.join(web, "package.json")).resolve("vite")).href);
  const r = await vite.build({
    root: web,
    configFile: false,
    logLevel: "silent",
    define: {
      "import.meta.env.VITE_ORIGEM_DA_API": JSON.stringify(origem),
      // Also over the origin that the shell hands the application's own page, which talks to another service.
      "window.quorlaOrigemDoServico": JSON.stringify(origem),
      "process.env.NODE_ENV": JSON.stringify("production"),
    },
    build: {
      write: false,
      minify: false,
      target: "es2021",
      lib: { entry: "src/testes/paginaE2e.ts", formats: ["iife"], name: "paginaE2e", fileName: "paginaE2e" },
    },
  });
  return (Array.isArray(r) ? r[0] : r).output[0].code;
}
