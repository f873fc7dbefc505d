// Pictures of the same state of the window for each program set side by side (bench/lib/programa.mjs), in the
// light and the dark appearance: the group "cnv-familia" open after a few arrivals (text, a photo, one into
// another conversation), the pointer on the rail, the aurora held at one moment of its drift. Changes meant to
// cost less without changing what is drawn are checked by comparing these (and the pixel difference printed).
// Run: node bench/fotos_da_conversa.mjs [FOLDER] (default /tmp/quorla-fotos).
import fs from "node:fs";
import path from "node:path";
import { abrirComConversa, casaComAparencia, pausa, programas } from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";
import { diferencaDePixels, pixelsDoPng } from "../tests/e2e/lib/imagens.js";

const pasta = process.argv[2] || "/tmp/quorla-fotos";
fs.mkdirSync(pasta, { recursive: true });

const casa = (escuro) => casaComAparencia(escuro, "quorla-fotos-");

const fotos = {};
for (const programa of programas()) {
  for (const escuro of [false, true]) {
    const c = casa(escuro);
    const app = await abrirComConversa(programa, ABERTA, { casa: c });
    try {
      await app.js(`const s = document.createElement('style');
        s.textContent = '.aurora-mancha { animation-delay: -7s !important; animation-play-state: paused !important; }';
        document.head.append(s); return true;`);
      for (let n = 0; n < 10; n++) {
        await app.servico.controle("POST", "mensagens", chegadaDoTrafego(n, { foto: 3, texto: "na foto", idDaFoto: "foto-da-foto" }).corpo(app.servico.origem));
        await pausa(400);
      }
      const j = app.janela();
      if (j) app.teclar("mousemove", "--window", j, "30", "560");
      await pausa(4000);
      const arquivo = path.join(pasta, `${programa.nome}-${escuro ? "escuro" : "claro"}.png`);
      await app.foto(arquivo);
      (fotos[escuro ? "escuro" : "claro"] ??= []).push(arquivo);
      console.log(arquivo);
    } finally {
      await app.fechar();
      fs.rmSync(c, { recursive: true, force: true });
    }
  }
}
// Pixels that differ between the first program's picture and each other's, per appearance.
for (const [tema, lista] of Object.entries(fotos)) {
  const a = pixelsDoPng(fs.readFileSync(lista[0]));
  for (const outro of lista.slice(1)) {
    const b = pixelsDoPng(fs.readFileSync(outro));
    if (a.largura !== b.largura || a.altura !== b.altura) { console.log(`${tema}: tamanhos diferentes`); continue; }
    const { diferentes: dif, maior } = diferencaDePixels(a, b);
    console.log(`${tema}: ${dif} pixels diferentes (mais de 2 níveis) de ${a.largura * a.altura}, diferença maior ${maior}`);
  }
}
