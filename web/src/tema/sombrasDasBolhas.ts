// The bubbles' shadows as pictures. Drawn in software (no compositing), a blurred box-shadow is blurred again at
// every repaint of every bubble it touches: with messages arriving, the list scrolling or the composer growing,
// that blur was a third of the web process's work. The same shadows, computed once here as nine-slice pictures
// (a Gaussian blur of each shadow of the bubble's shape, cut out where the bubble lies, as box-shadow is), are
// drawn by `.bolha::before` as a border image: a picture copied at each repaint instead of a blur. The composer's
// bar gets its shadow the same way (`.compositor-linha::before`).
// The root element carries the class `sombras-em-imagem` once the pictures are set; without it (no canvas, no
// shadow to read) the stylesheet's box-shadow stays.

export interface CamadaDeSombra {
  x: number;
  y: number;
  desfoque: number;
  espalhamento: number;
  cor: [number, number, number, number]; // r, g, b 0-255, alpha 0-1
}

// The bubble's corner radius, and that of the sender's corner at a group start (the stylesheet's `.bolha`).
export const RAIO = 18;
export const RAIO_DO_INICIO = 6;
// The composer's bar (the stylesheet's `--raio-xg`): its shadow is the window's own `--sombra`, as large as the
// bubbles' are small, and it lies under the newest message, which every arrival repaints frame by frame.
export const RAIO_DO_COMPOSITOR = 22;
// The picture's box is a square two radii and two pixels wide: a rounded square whose straight middle is stretched
// along the box's sides (a bubble is at least one line tall: 36 px; the composer's bar 48 px).
const ladoPara = (raios: readonly number[]) => 2 * Math.max(...raios) + 2;

// A colour as the browser writes a computed value: rgb()/rgba(), or #rgb, #rrggbb, #rrggbbaa.
function lerCor(texto: string): { cor: [number, number, number, number]; resto: string } | null {
  const f = /rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+%?))?\s*\)/.exec(texto);
  if (f) {
    const a = f[4] === undefined ? 1 : f[4].endsWith("%") ? parseFloat(f[4]) / 100 : parseFloat(f[4]);
    return { cor: [Number(f[1]), Number(f[2]), Number(f[3]), a], resto: texto.replace(f[0], " ") };
  }
  const h = /#([0-9a-f]{3,8})\b/i.exec(texto);
  if (!h || ![3, 6, 8].includes(h[1].length)) return null;
  const x = h[1].length === 3 ? [...h[1]].map((c) => c + c).join("") : h[1];
  const n = (i: number) => parseInt(x.slice(i, i + 2), 16);
  return { cor: [n(0), n(2), n(4), x.length === 8 ? n(6) / 255 : 1], resto: texto.replace(h[0], " ") };
}

// Reads a box-shadow list ("0 3px 10px rgba(20, 40, 70, .06), …"); inset shadows and what does not read are left out.
export function lerSombras(texto: string): CamadaDeSombra[] {
  const camadas: CamadaDeSombra[] = [];
  for (const parte of texto.split(/,(?![^()]*\))/)) {
    const p = parte.trim();
    if (!p || /\binset\b/.test(p)) continue;
    const cor = lerCor(p);
    if (!cor) continue;
    const medidas = cor.resto.trim().split(/\s+/).map((m) => parseFloat(m));
    if (medidas.length < 2 || medidas.length > 4 || medidas.some((m) => !Number.isFinite(m))) continue;
    camadas.push({ x: medidas[0], y: medidas[1], desfoque: medidas[2] ?? 0, espalhamento: medidas[3] ?? 0, cor: cor.cor });
  }
  return camadas;
}

// How far past the bubble the shadows reach, in CSS pixels.
export function margemDe(camadas: readonly CamadaDeSombra[]): number {
  let m = 0;
  for (const c of camadas) m = Math.max(m, 1.5 * c.desfoque + c.espalhamento + Math.max(Math.abs(c.x), Math.abs(c.y)));
  return Math.ceil(m) + 1;
}

// Coverage (0-1) of a pixel centred at (px, py) by a rounded rectangle, sampled 4 by 4. Radii: top left, top right,
// bottom right, bottom left.
function cobertura(px: number, py: number, x0: number, y0: number, x1: number, y1: number, r: readonly number[]): number {
  let dentro = 0;
  for (let i = 0; i < 4; i++) {
    for (let j = 0; j < 4; j++) {
      const x = px - 0.5 + (i + 0.5) / 4;
      const y = py - 0.5 + (j + 0.5) / 4;
      if (x < x0 || x > x1 || y < y0 || y > y1) continue;
      let cx = 0;
      let cy = 0;
      let raio = 0;
      if (x < x0 + r[0] && y < y0 + r[0]) [cx, cy, raio] = [x0 + r[0], y0 + r[0], r[0]];
      else if (x > x1 - r[1] && y < y0 + r[1]) [cx, cy, raio] = [x1 - r[1], y0 + r[1], r[1]];
      else if (x > x1 - r[2] && y > y1 - r[2]) [cx, cy, raio] = [x1 - r[2], y1 - r[2], r[2]];
      else if (x < x0 + r[3] && y > y1 - r[3]) [cx, cy, raio] = [x0 + r[3], y1 - r[3], r[3]];
      if (raio > 0 && (x - cx) ** 2 + (y - cy) ** 2 > raio * raio) continue;
      dentro++;
    }
  }
  return dentro / 16;
}

// A separable Gaussian blur of `m` (n by n) with deviation `sigma` pixels, in place.
function desfocar(m: Float64Array, n: number, sigma: number) {
  if (sigma <= 0) return;
  const raio = Math.ceil(3 * sigma);
  const nucleo: number[] = [];
  let soma = 0;
  for (let i = -raio; i <= raio; i++) {
    const v = Math.exp(-(i * i) / (2 * sigma * sigma));
    nucleo.push(v);
    soma += v;
  }
  for (let i = 0; i < nucleo.length; i++) nucleo[i] /= soma;
  const tmp = new Float64Array(n * n);
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      let v = 0;
      for (let k = -raio; k <= raio; k++) {
        const xx = x + k;
        if (xx >= 0 && xx < n) v += m[y * n + xx] * nucleo[k + raio];
      }
      tmp[y * n + x] = v;
    }
  }
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      let v = 0;
      for (let k = -raio; k <= raio; k++) {
        const yy = y + k;
        if (yy >= 0 && yy < n) v += tmp[yy * n + x] * nucleo[k + raio];
      }
      m[y * n + x] = v;
    }
  }
}

// The nine-slice picture of `camadas` around a box with corner radii `raios` (top left, top right, bottom right,
// bottom left), at `escala` device pixels per CSS pixel: RGBA (not premultiplied), `lado` pixels square.
export function pixelsDaSombra(
  camadas: readonly CamadaDeSombra[],
  raios: readonly number[],
  escala: number,
): { rgba: Uint8ClampedArray<ArrayBuffer>; lado: number } {
  const margem = margemDe(camadas);
  const lado = ladoPara(raios);
  const n = Math.round((lado + 2 * margem) * escala);
  const o = margem * escala;
  const l = lado * escala;
  const r = raios.map((v) => v * escala);
  // Premultiplied colour, the first shadow on top as CSS draws them.
  const acc = new Float64Array(n * n * 4);
  for (const c of [...camadas].reverse()) {
    const s = c.espalhamento * escala;
    const rs = r.map((v) => (v > 0 ? Math.max(0, v + s) : 0));
    const x0 = o + c.x * escala - s;
    const y0 = o + c.y * escala - s;
    const m = new Float64Array(n * n);
    for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) m[y * n + x] = cobertura(x + 0.5, y + 0.5, x0, y0, x0 + l + 2 * s, y0 + l + 2 * s, rs);
    desfocar(m, n, (c.desfoque / 2) * escala);
    const [cr, cg, cb, ca] = c.cor;
    for (let i = 0; i < n * n; i++) {
      const a = ca * m[i];
      const k = i * 4;
      acc[k] = (cr / 255) * a + acc[k] * (1 - a);
      acc[k + 1] = (cg / 255) * a + acc[k + 1] * (1 - a);
      acc[k + 2] = (cb / 255) * a + acc[k + 2] * (1 - a);
      acc[k + 3] = a + acc[k + 3] * (1 - a);
    }
  }
  const rgba = new Uint8ClampedArray(new ArrayBuffer(n * n * 4));
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const i = y * n + x;
      const fora = 1 - cobertura(x + 0.5, y + 0.5, o, o, o + l, o + l, r); // a box-shadow is not drawn under its box
      const a = acc[i * 4 + 3] * fora;
      if (a <= 0) continue;
      const u = acc[i * 4 + 3];
      rgba[i * 4] = (acc[i * 4] / u) * 255;
      rgba[i * 4 + 1] = (acc[i * 4 + 1] / u) * 255;
      rgba[i * 4 + 2] = (acc[i * 4 + 2] / u) * 255;
      rgba[i * 4 + 3] = a * 255;
    }
  }
  return { rgba, lado: n };
}

function url(camadas: readonly CamadaDeSombra[], raios: readonly number[], escala: number, doc: Document): string | null {
  const { rgba, lado } = pixelsDaSombra(camadas, raios, escala);
  const tela = doc.createElement("canvas");
  tela.width = lado;
  tela.height = lado;
  const ctx = tela.getContext("2d");
  if (!ctx) return null;
  ctx.putImageData(new ImageData(rgba, lado, lado), 0, 0);
  return `url("${tela.toDataURL("image/png")}")`;
}

// Computes the pictures for the current theme and sets them on the root element; again when the theme changes.
// Answers the function that stops following the theme.
export function instalarSombrasDasBolhas(janela: Window = window): () => void {
  const doc = janela.document;
  const raiz = doc.documentElement;
  const aplicar = () => {
    raiz.classList.remove("sombras-em-imagem");
    const estilo = janela.getComputedStyle(raiz);
    const outra = lerSombras(estilo.getPropertyValue("--sombra-bolha"));
    const minha = [...outra, ...lerSombras(estilo.getPropertyValue("--brilho-bolha-minha"))];
    const compositor = lerSombras(estilo.getPropertyValue("--sombra"));
    if (!outra.length || !compositor.length) return;
    try {
      const escala = Math.max(1, Math.ceil(janela.devicePixelRatio || 1));
      const imagens: [string, CamadaDeSombra[], number[]][] = [
        ["--sombra-outra", outra, [RAIO, RAIO, RAIO, RAIO]],
        ["--sombra-outra-inicio", outra, [RAIO_DO_INICIO, RAIO, RAIO, RAIO]],
        ["--sombra-minha", minha, [RAIO, RAIO, RAIO, RAIO]],
        ["--sombra-minha-inicio", minha, [RAIO, RAIO_DO_INICIO, RAIO, RAIO]],
        ["--sombra-compositor", compositor, Array(4).fill(RAIO_DO_COMPOSITOR)],
      ];
      const valores: [string, string][] = [];
      for (const [nome, camadas, raios] of imagens) {
        const u = url(camadas, raios, escala, doc);
        if (!u) return;
        valores.push([nome, u]);
      }
      for (const [nome, camadas, raio] of [
        ["--sombra-margem-outra", outra, RAIO],
        ["--sombra-margem-minha", minha, RAIO],
        ["--sombra-margem-compositor", compositor, RAIO_DO_COMPOSITOR],
      ] as const) {
        valores.push([nome, `${margemDe(camadas)}px`]);
        valores.push([nome.replace("margem", "fatia"), String((margemDe(camadas) + raio) * escala)]);
      }
      for (const [nome, v] of valores) raiz.style.setProperty(nome, v);
      raiz.classList.add("sombras-em-imagem");
    } catch {
      // Without a canvas the stylesheet's shadows stay.
    }
  };
  aplicar();
  // The page's stylesheet may not be applied yet when this runs first: then once the page has loaded.
  if (!raiz.classList.contains("sombras-em-imagem") && doc.readyState !== "complete") janela.addEventListener("load", aplicar, { once: true });
  const tema = janela.matchMedia?.("(prefers-color-scheme: dark)");
  tema?.addEventListener("change", aplicar);
  return () => {
    janela.removeEventListener("load", aplicar);
    tema?.removeEventListener("change", aplicar);
  };
}
