#!/usr/bin/env node
// Starts the local service: node servidor.js --porta PORT [--demo] [--aprovar-em MS] [--origem-publica URL]
// `--origem-publica`: the origin its links (media, uploads, history) name, when the program reaches it through
// another address (a proxy in front of it); its own origin otherwise.
// Prints "pronto PORT" once it listens (PORT 0 picks a free port and prints the one taken).
import { criarServico } from "./lib/app.js";

function argumentos(lista) {
  const a = { porta: 4477, demo: false, aprovarEmMs: 3000, origemPublica: null };
  for (let i = 0; i < lista.length; i++) {
    const valor = () => {
      if (i + 1 >= lista.length) sairComErro(`falta o valor de ${lista[i]}`);
      return lista[++i];
    };
    switch (lista[i]) {
      case "--porta": a.porta = Number(valor()); break;
      case "--demo": a.demo = true; break;
      case "--aprovar-em": a.aprovarEmMs = Number(valor()); break;
      case "--origem-publica": a.origemPublica = valor().replace(/\/+$/, ""); break;
      default: sairComErro(`argumento desconhecido: ${lista[i]}`);
    }
  }
  if (!Number.isInteger(a.porta) || a.porta < 0 || a.porta > 65535) sairComErro("porta inválida");
  if (!Number.isFinite(a.aprovarEmMs) || a.aprovarEmMs < 0) sairComErro("--aprovar-em inválido");
  if (a.origemPublica !== null && !/^https?:\/\/[^/]+$/.test(a.origemPublica)) sairComErro("--origem-publica inválida");
  return a;
}

function sairComErro(texto) {
  console.error("servico-local: " + texto);
  console.error("uso: node servidor.js --porta PORT [--demo] [--aprovar-em MS] [--origem-publica URL]");
  process.exit(2);
}

const servico = await criarServico(argumentos(process.argv.slice(2))).catch((e) => {
  console.error("servico-local: não deu para abrir a porta: " + e.message);
  process.exit(1);
});
console.log(`pronto ${servico.porta}`);

for (const sinal of ["SIGINT", "SIGTERM"]) {
  process.on(sinal, () => servico.fechar().finally(() => process.exit(0)));
}
