// Small image files for tests, made here rather than kept as binary fixtures.
import zlib from "node:zlib";

// A valid RGB PNG of that size, mid-grey.
export function png(largura, altura) {
  const crc = (b) => {
    let c = ~0;
    for (const x of b) {
      c ^= x;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const bloco = (tipo, dados) => {
    const t = Buffer.concat([Buffer.from(tipo), dados]);
    const n = Buffer.alloc(4);
    n.writeUInt32BE(dados.length);
    const c = Buffer.alloc(4);
    c.writeUInt32BE(crc(t));
    return Buffer.concat([n, t, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(largura, 0);
  ihdr.writeUInt32BE(altura, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const linhas = Buffer.alloc((largura * 3 + 1) * altura, 0x80);
  for (let y = 0; y < altura; y++) linhas[y * (largura * 3 + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    bloco("IHDR", ihdr), bloco("IDAT", zlib.deflateSync(linhas)), bloco("IEND", Buffer.alloc(0)),
  ]);
}

// RGBA pixels of a PNG as WebDriver writes it (8-bit RGB or RGBA, not interlaced): { largura, altura, out }.
export function pixelsDoPng(b) {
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

// Pixels of two same-sized pictures whose colour differs by more than `tolerancia` levels in a channel, and the
// largest difference.
export function diferencaDePixels(a, b, tolerancia = 2) {
  if (a.largura !== b.largura || a.altura !== b.altura) throw new Error("imagens de tamanhos diferentes");
  let diferentes = 0, maior = 0;
  for (let i = 0; i < a.out.length; i += 4) {
    const d = Math.max(Math.abs(a.out[i] - b.out[i]), Math.abs(a.out[i + 1] - b.out[i + 1]), Math.abs(a.out[i + 2] - b.out[i + 2]));
    if (d > tolerancia) diferentes++;
    maior = Math.max(maior, d);
  }
  return { diferentes, maior };
}
