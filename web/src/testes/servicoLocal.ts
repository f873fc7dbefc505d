// Global set-up of the page's tests: starts the local service on a free loopback port for the whole run and
// points the page's service origin at it.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";

const SERVIDOR = fileURLToPath(new URL("../../../servico-local/servidor.js", import.meta.url));

export default async function () {
  const filho = spawn(process.execPath, [SERVIDOR, "--porta", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const porta = await new Promise<string>((ok, falha) => {
    const linhas = createInterface({ input: filho.stdout! });
    const prazo = setTimeout(() => falha(new Error("o serviço local não ficou pronto em 60 s")), 60_000);
    linhas.on("line", (linha) => {
      const m = /^pronto (\d+)$/.exec(linha);
      if (m) {
        clearTimeout(prazo);
        ok(m[1]);
      }
    });
    filho.once("exit", (codigo) => falha(new Error(`o serviço local terminou (${codigo})`)));
  });
  process.env.VITE_ORIGEM_DA_API = `http://localhost:${porta}/`;
  return () => {
    filho.kill("SIGTERM");
  };
}
