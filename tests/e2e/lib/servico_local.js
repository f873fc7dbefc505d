// The local service (servico-local/) as a fixture: started on a free loopback port, with its control API.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

const servidor = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../../servico-local/servidor.js");

export async function iniciarServicoLocal(args = []) {
  const filho = spawn(process.execPath, [servidor, "--porta", "0", ...args], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const porta = await new Promise((ok, falha) => {
    const prazo = setTimeout(() => falha(new Error("o serviço local não ficou pronto")), 10000);
    createInterface({ input: filho.stdout }).on("line", (l) => {
      const m = /^pronto (\d+)$/.exec(l);
      if (m) {
        clearTimeout(prazo);
        ok(Number(m[1]));
      }
    });
    filho.once("exit", (c) => falha(new Error(`o serviço local terminou (${c})`)));
  });
  const origem = `http://localhost:${porta}`;
  const controle = async (metodo, caminho, corpo) => {
    const r = await fetch(`${origem}/_controle/${caminho}`, {
      method: metodo,
      headers: corpo === undefined ? {} : { "Content-Type": "application/json" },
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
    });
    const t = await r.text();
    if (!r.ok) throw new Error(`controle ${caminho}: ${r.status} ${t}`);
    return t ? JSON.parse(t) : undefined;
  };
  return {
    porta,
    origem,
    controle,
    pedidos: async () => (await controle("GET", "pedidos")).pedidos,
    parar: () => new Promise((ok) => (filho.exitCode !== null ? ok() : (filho.once("exit", ok), filho.kill("SIGTERM")))),
  };
}
