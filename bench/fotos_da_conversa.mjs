// Pictures of the same state of the window for each program set side by side (bench/lib/programa.mjs), in the
// light and the dark appearance: the group "cnv-familia" open after a few arrivals (text, a photo, one into
// another conversation), the pointer on the rail, the aurora held at one moment of its drift. Changes meant to
// cost less without changing what is drawn are checked by comparing these (and the pixel difference printed).
// Run: node bench/fotos_da_conversa.mjs [FOLDER] (default /tmp/quorla-fotos).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { abrirComConversa, pausa, programas } from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";

const pasta = process.argv[2] || "/tmp/quorla-fotos";
fs.mkdirSync(pasta, { recursive: true });

// A home folder whose GTK settings ask for the dark (`escuro`) or the light appearance.
function casa(escuro) {
  const c = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-fotos-"));
  fs.mkdirSync(path.join(c, ".config", "gtk-3.0"), { recursive: true });
  fs.writeFileSync(path.join(c, ".config", "gtk-3.0", "settings.ini"), `[Settings]\ngtk-application-prefer-dark-theme=${escuro ? 1 : 0}\n`);
  return c;
}

// RGBA pixels of a PNG as WebDriver writes it (8-bit RGB or RGBA, not interlaced).
function pixels(arquivo) {
  const b = fs.readFileSync(arquivo);
  let p = 8, largura = 0, altura = 0, tipo = 0;
  const idat = [];
  while (p < b.length) {
    const n = b.readUInt32BE(p), t = b.toString("ascii", p + 4, p + 8), d = b.subarray(p + 8, p + 8 + n);
    if (t === "IHDR") [largura, altura, tipo] = [d.readUInt32BE(0), d.readUInt32BE(4), d[9]];
    if (t === "IDAT") idat.push(d);
    p += 12 + n;
  }
  const bpp = tipo === 6 ? 4 : 3, linha = largura * bpp, cru = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(largura * altura * 4);
  const ant = Buffer.alloc(linha), cur = Buffer.alloc(linha);
  for (let y = 0; y < altura; y++) {
    const f = cru[y * (linha + 1)];
    cru.copy(cur, 0, y * (linha + 1) + 1, (y + 1) * (linha + 1));
    for (let i = 0; i < linha; i++) {
      const a = i >= bpp ? cur[i - bpp] : 0, c = ant[i], ac = i >= bpp ? ant[i - bpp] : 0;
      const pa = Math.abs(c - ac), pb = Math.abs(a - ac), pc = Math.abs(a + c - 2 * ac);
      const pred = [0, a, c, (a + c) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? c : ac][f];
      cur[i] = (cur[i] + pred) & 255;
    }
    for (let x = 0; x < largura; x++) for (let k = 0; k < 4; k++) out[(y * largura + x) * 4 + k] = k < bpp ? cur[x * bpp + k] : 255;
    cur.copy(ant);
  }
  return { largura, altura, out };
}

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
  const a = pixels(lista[0]);
  for (const outro of lista.slice(1)) {
    const b = pixels(outro);
    if (a.largura !== b.largura || a.altura !== b.altura) { console.log(`${tema}: tamanhos diferentes`); continue; }
    let dif = 0, maior = 0;
    for (let i = 0; i < a.out.length; i += 4) {
      const d = Math.max(...[0, 1, 2].map((k) => Math.abs(a.out[i + k] - b.out[i + k])));
      if (d > 2) dif++;
      maior = Math.max(maior, d);
    }
    console.log(`${tema}: ${dif} pixels diferentes (mais de 2 níveis) de ${a.largura * a.altura}, diferença maior ${maior}`);
  }
}
