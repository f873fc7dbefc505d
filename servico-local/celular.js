#!/usr/bin/env node
// The demo phone beside a service started with --demo: node celular.js [--origem URL]
// Reads the pairing QR code from the X screen ($DISPLAY) and approves it with the code's history key, then
// uploads the history package. What it says goes to standard error.
import { iniciarCelular } from "./lib/celular.js";

function sairComErro(texto) {
  console.error("celular de demonstração: " + texto);
  console.error("uso: node celular.js [--origem URL]");
  process.exit(2);
}

const lista = process.argv.slice(2);
let origem = "http://localhost:4477";
if (lista.length === 2 && lista[0] === "--origem") origem = lista[1].replace(/\/+$/, "");
else if (lista.length) sairComErro("argumentos: " + lista.join(" "));
if (!process.env.DISPLAY) sairComErro("sem tela X ($DISPLAY) para ler o QR Code");

iniciarCelular({ origem, avisar: (texto) => console.error("celular de demonstração: " + texto) });
for (const sinal of ["SIGINT", "SIGTERM"]) process.on(sinal, () => process.exit(0));
