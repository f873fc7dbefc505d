// What a screen reader reads of the program (leitor.py over the test's accessibility bus): the accessible
// tree, the focused node with its ancestors, and the events spoken from (live-region text, focus moves).
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";

const roteiro = path.join(path.dirname(new URL(import.meta.url).pathname), "leitor.py");

export async function iniciarLeitor(ambiente, app = "quorla") {
  const processo = spawn("/usr/bin/python3", [roteiro], { env: ambiente.env, stdio: ["pipe", "pipe", "inherit"] });
  const eventos = [];
  const esperando = new Map();
  const ouvintes = new Set();
  let proximo = 1;
  readline.createInterface({ input: processo.stdout }).on("line", (linha) => {
    const m = JSON.parse(linha);
    if (m.id !== undefined && m.id !== null) {
      const p = esperando.get(m.id);
      esperando.delete(m.id);
      if (m.erro !== undefined) p?.reject(new Error(m.erro));
      else p?.resolve(m.ok);
      return;
    }
    eventos.push(m);
    for (const f of ouvintes) f();
  });

  const pedir = (pedido) =>
    new Promise((resolve, reject) => {
      const id = proximo++;
      esperando.set(id, { resolve, reject });
      processo.stdin.write(JSON.stringify({ id, ...pedido }) + "\n");
    });

  // Resolves with the first event from index `desde` on for which `teste` holds.
  const esperarEvento = (teste, { desde = 0, ms = 15000, nome = "evento" } = {}) =>
    new Promise((resolve, reject) => {
      const olhar = () => {
        const e = eventos.slice(desde).find(teste);
        if (!e) return false;
        ouvintes.delete(olhar);
        clearTimeout(tempo);
        resolve(e);
        return true;
      };
      const tempo = setTimeout(() => {
        ouvintes.delete(olhar);
        reject(new Error(`${nome}: não chegou em ${ms} ms; eventos: ${JSON.stringify(eventos.slice(desde).slice(-40))}`));
      }, ms);
      if (!olhar()) ouvintes.add(olhar);
    });

  await esperarEvento((e) => e.evento === "pronto", { ms: 10000, nome: "leitor pronto" });
  return {
    eventos,
    esperarEvento,
    arvore: () => pedir({ acao: "arvore", app }),
    foco: () => pedir({ acao: "foco", app }),
    parar() {
      processo.stdin.end();
      processo.kill("SIGTERM");
    },
  };
}
