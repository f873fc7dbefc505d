// Pictures for the seeded media, drawn at start (nothing binary is committed): the photo of the Sunday table and
// its thumbnail, and the catalogue's stickers. Plain PNGs from a pixel function.
import { deflateSync } from "node:zlib";

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function bloco(tipo, dados) {
  const t = Buffer.from(tipo, "ascii");
  const tamanho = Buffer.alloc(4);
  tamanho.writeUInt32BE(dados.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([t, dados])));
  return Buffer.concat([tamanho, t, dados, crc]);
}

// An 8-bit RGBA PNG of `largura` x `altura` whose pixel (x, y), in 0..1 coordinates, is `cor(u, v)` = [r, g, b, a].
export function png(largura, altura, cor) {
  const linhas = Buffer.alloc((largura * 4 + 1) * altura);
  let i = 0;
  for (let y = 0; y < altura; y++) {
    linhas[i++] = 0;
    for (let x = 0; x < largura; x++) {
      const [r, g, b, a = 255] = cor((x + 0.5) / largura, (y + 0.5) / altura);
      linhas[i++] = r; linhas[i++] = g; linhas[i++] = b; linhas[i++] = a;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(largura, 0);
  ihdr.writeUInt32BE(altura, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), bloco("IHDR", ihdr),
    bloco("IDAT", deflateSync(linhas)), bloco("IEND", Buffer.alloc(0))]);
}

const misturar = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
const dentro = (u, v, cx, cy, rx, ry) => ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1;

// A table seen from above at a slant: a warm wall, a wooden top with plates, glasses and a bowl of fruit.
function mesa(u, v) {
  if (v < 0.32) return misturar([236, 214, 180], [214, 180, 140], v / 0.32);
  const veio = Math.sin(u * 40 + Math.sin(v * 9) * 2) * 0.5 + 0.5;
  let c = misturar([150, 96, 58], [122, 76, 44], veio * 0.6 + (v - 0.32) * 0.4);
  for (const [cx, cy] of [[0.2, 0.55], [0.5, 0.5], [0.8, 0.55], [0.35, 0.8], [0.65, 0.8]]) {
    if (dentro(u, v, cx, cy, 0.11, 0.09)) c = [246, 246, 242];
    if (dentro(u, v, cx, cy, 0.075, 0.06)) c = misturar([232, 120, 70], [250, 200, 90], (u + v) % 1);
  }
  for (const [cx, cy] of [[0.3, 0.42], [0.7, 0.42]]) if (dentro(u, v, cx, cy, 0.025, 0.05)) c = [200, 226, 240];
  if (dentro(u, v, 0.5, 0.68, 0.09, 0.06)) c = dentro(u, v, 0.47, 0.66, 0.03, 0.025) ? [200, 40, 50] : [240, 190, 40];
  return c;
}

// A round sticker face in the emoji's colour on a transparent ground.
function figurinha(tom) {
  return (u, v) => {
    const d = Math.hypot(u - 0.5, v - 0.5);
    if (d > 0.46) return [0, 0, 0, 0];
    if (d > 0.43) return [255, 255, 255];
    const olho = dentro(u, v, 0.36, 0.4, 0.05, 0.07) || dentro(u, v, 0.64, 0.4, 0.05, 0.07);
    const boca = Math.abs(Math.hypot(u - 0.5, v - 0.48) - 0.22) < 0.03 && v > 0.56;
    return olho || boca ? [60, 40, 30] : tom;
  };
}

const TONS = [[250, 204, 60], [120, 190, 250], [250, 110, 130], [150, 220, 120], [250, 160, 80], [190, 150, 240]];

export const fotoDaMesa = () => png(480, 360, mesa);
export const miniaturaDaMesa = () => png(96, 72, mesa);
export const desenhoDaFigurinha = (n) => png(160, 160, figurinha(TONS[Math.abs(n) % TONS.length]));
