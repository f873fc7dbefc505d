// See ./chamar.
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { abrirApp } from "./lib/app.js";

const casa = path.resolve(process.argv[2]);
let app;
try {
  app = await abrirApp({ casa });
} catch (e) {
  console.error("não foi possível iniciar o Quorla: " + e.message);
  process.exit(1);
}
console.error("serviço local: " + app.ambiente.servico.origem);

const linhas = readline.createInterface({ input: process.stdin, terminal: false });
for await (const linha of linhas) {
  const texto = linha.trim();
  if (!texto) continue;
  const espaco = texto.search(/\s/);
  const nome = espaco < 0 ? texto : texto.slice(0, espaco);
  const resto = espaco < 0 ? "" : texto.slice(espaco + 1).trim();
  let resposta;
  try {
    if (nome === "midia_receber") {
      const m = resto.match(/^(.*)\s+@(\S+)$/s);
      if (!m) throw new Error("uso: midia_receber JSON-CABECALHOS @ARQUIVO");
      resposta = await app.chamarBruto(nome, JSON.parse(m[1]), fs.readFileSync(m[2]));
    } else {
      resposta = await app.chamar(nome, resto ? JSON.parse(resto) : {});
    }
  } catch (e) {
    resposta = { erro: e.message };
  }
  console.log(JSON.stringify(resposta));
}
await app.fechar();
process.exit(0);
