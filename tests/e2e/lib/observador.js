// The desktop panel of a test's private bus (observador.py): tray items registered with it, launcher badge
// updates, and calls into a tray item (left click, menu, properties).
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";

// Debian's own interpreter: it has the GObject bindings (python3-gi), which other installs may lack.
const roteiro = path.join(path.dirname(new URL(import.meta.url).pathname), "observador.py");

export async function iniciarObservador(ambiente) {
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

  // Resolves with the first event (from the start) for which `teste` holds.
  const esperarEvento = (teste, ms = 15000, nome = "evento") =>
    new Promise((resolve, reject) => {
      const olhar = () => {
        const e = eventos.find(teste);
        if (!e) return false;
        ouvintes.delete(olhar);
        clearTimeout(tempo);
        resolve(e);
        return true;
      };
      const tempo = setTimeout(() => {
        ouvintes.delete(olhar);
        reject(new Error(`${nome}: não chegou em ${ms} ms; eventos: ${JSON.stringify(eventos)}`));
      }, ms);
      if (!olhar()) ouvintes.add(olhar);
    });

  const pedir = (pedido) =>
    new Promise((resolve, reject) => {
      const id = proximo++;
      esperando.set(id, { resolve, reject });
      processo.stdin.write(JSON.stringify({ id, ...pedido }) + "\n");
    });

  await esperarEvento((e) => e.evento === "pronto", 10000, "observador pronto");
  return {
    eventos,
    esperarEvento,
    registrados: () => eventos.filter((e) => e.evento === "registrado").map((e) => e.servico),
    // The tray item registered with us (waits for its first registration).
    item: async (ms) => (await esperarEvento((e) => e.evento === "registrado", ms, "item da bandeja")).servico,
    ativar: (servico) => pedir({ acao: "ativar", servico }),
    menu: (servico) => pedir({ acao: "menu", servico }),
    clicar: (servico, item) => pedir({ acao: "clicar", servico, item }),
    propriedades: (servico) => pedir({ acao: "propriedades", servico }),
    parar() {
      processo.stdin.end();
      processo.kill("SIGTERM");
    },
  };
}
