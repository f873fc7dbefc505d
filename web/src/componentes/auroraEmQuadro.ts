// The aurora at rest as one picture. Drawn in software, the spots' radial gradients and the noise's tiles are
// computed again for every pixel of every repaint above them (an arrival's row, each frame of its entrance, the
// list); while the window rests the spots stand still, so the same background is drawn once into a canvas, and
// the repaints copy it. Any input lets the spots drift on from where they stood.
import { repouso } from "../tema/repouso";

// A colour as the browser writes a custom property: rgb()/rgba() or #rrggbb[aa]; r, g, b 0-255, alpha 0-1.
export function lerCorDaMancha(texto: string): [number, number, number, number] | null {
  const f = /rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+%?))?\s*\)/.exec(texto);
  if (f) {
    const a = f[4] === undefined ? 1 : f[4].endsWith("%") ? parseFloat(f[4]) / 100 : parseFloat(f[4]);
    return [Number(f[1]), Number(f[2]), Number(f[3]), a];
  }
  const h = /#([0-9a-f]{6}|[0-9a-f]{8})\b/i.exec(texto);
  if (!h) return null;
  const n = (i: number) => parseInt(h[1].slice(i, i + 2), 16);
  return [n(0), n(2), n(4), h[1].length === 8 ? n(6) / 255 : 1];
}

// The spot's stops as the stylesheet's gradient gives them (the colour mixed with transparent at these shares).
export const PARADAS_DA_MANCHA: readonly [number, number][] = [[0, 1], [0.3, 0.7], [0.58, 0.4], [0.8, 0.16], [1, 0]];

function carregar(url: string): Promise<HTMLImageElement | null> {
  return new Promise((ok) => {
    const img = new Image();
    img.onload = () => ok(img);
    img.onerror = () => ok(null);
    img.src = url;
  });
}

// Draws the aurora as it stands into `tela`; false when something it needs cannot be read (then the spots stay).
async function desenhar(aurora: HTMLElement, tela: HTMLCanvasElement): Promise<boolean> {
  const janela = aurora.ownerDocument.defaultView;
  if (!janela) return false;
  const caixa = aurora.getBoundingClientRect();
  const escala = janela.devicePixelRatio || 1;
  const largura = Math.round(caixa.width * escala);
  const altura = Math.round(caixa.height * escala);
  if (!largura || !altura) return false;
  const ruido = aurora.querySelector<HTMLElement>(".aurora-ruido");
  const fundoDoRuido = ruido ? /url\("?(.*?)"?\)$/.exec(janela.getComputedStyle(ruido).backgroundImage)?.[1] : undefined;
  const imagemDoRuido = fundoDoRuido ? await carregar(fundoDoRuido) : null;
  if (ruido && !imagemDoRuido) return false;

  tela.width = largura;
  tela.height = altura;
  const ctx = tela.getContext("2d");
  if (!ctx) return false;
  ctx.setTransform(escala, 0, 0, escala, 0, 0);
  ctx.fillStyle = janela.getComputedStyle(aurora).backgroundColor;
  ctx.fillRect(0, 0, caixa.width, caixa.height);
  for (const mancha of aurora.querySelectorAll<HTMLElement>(".aurora-mancha")) {
    const cor = lerCorDaMancha(janela.getComputedStyle(mancha).getPropertyValue("--cor"));
    if (!cor) return false;
    const r = mancha.getBoundingClientRect(); // the drift only moves and scales: still a square
    const cx = r.left - caixa.left + r.width / 2;
    const cy = r.top - caixa.top + r.height / 2;
    const raio = Math.min(r.width, r.height) / 2;
    if (raio <= 0) continue;
    const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, raio);
    for (const [onde, parte] of PARADAS_DA_MANCHA) g.addColorStop(onde, `rgba(${cor[0]}, ${cor[1]}, ${cor[2]}, ${cor[3] * parte})`);
    ctx.fillStyle = g;
    ctx.fillRect(r.left - caixa.left, r.top - caixa.top, r.width, r.height);
  }
  if (imagemDoRuido) {
    const padrao = ctx.createPattern(imagemDoRuido, "repeat");
    if (!padrao) return false;
    ctx.fillStyle = padrao;
    ctx.fillRect(0, 0, caixa.width, caixa.height);
  }
  return true;
}

// Follows the window's rest for one aurora element: at rest its picture is drawn and shown (the class
// `em-quadro` hides the spots and the noise), on waking or a resize the picture goes. Answers the function
// that stops following.
export function seguirRepouso(aurora: HTMLElement): () => void {
  const doc = aurora.ownerDocument;
  const janela = doc.defaultView;
  let tela: HTMLCanvasElement | null = null;
  let vez = 0;
  const soltar = () => {
    vez++;
    aurora.classList.remove("em-quadro");
    tela?.remove();
    tela = null;
  };
  const aplicar = async () => {
    soltar();
    if (!repouso.getState().repousa) return;
    const minha = vez;
    // The spots paused at this frame: their boxes are read after the style that pauses them applies.
    await new Promise((ok) => requestAnimationFrame(() => ok(null)));
    if (minha !== vez || !aurora.isConnected) return;
    const nova = doc.createElement("canvas");
    nova.className = "aurora-quadro";
    try {
      if (!(await desenhar(aurora, nova)) || minha !== vez) return;
    } catch {
      return; // the spots stay
    }
    tela = nova;
    aurora.append(nova);
    aurora.classList.add("em-quadro");
  };
  void aplicar();
  const parar = repouso.subscribe((s, antes) => {
    if (s.repousa !== antes.repousa) void aplicar();
  });
  // A new size or appearance changes what the spots look like: drawn again.
  const mudou = () => void aplicar();
  janela?.addEventListener("resize", mudou);
  const tema = janela?.matchMedia?.("(prefers-color-scheme: dark)");
  tema?.addEventListener("change", mudou);
  return () => {
    parar();
    janela?.removeEventListener("resize", mudou);
    tema?.removeEventListener("change", mudou);
    soltar();
  };
}
