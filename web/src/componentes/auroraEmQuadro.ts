// The aurora as one picture. Drawn in software, the spots' radial gradients and the noise's tiles are computed
// again for every pixel of every repaint above them (an arrival's row, each frame of its entrance, each scroll
// step, each key in the composer); the spots only move by whole steps of a second (componentes.css), so the
// background as it stands is drawn once into a canvas and the repaints copy it. While the window rests the
// spots stand still; awake, they stand paused behind the picture and are moved on one step each second, and the
// picture is drawn again: the drift goes on as before, and only those steps compute the gradients.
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

// One step of every spot's drift (each animation's duration over its number of steps).
export const PASSO_DA_DERIVA_MS = 1000;

// The noise's picture, loaded once: it is drawn again at every step. A load that failed is tried again next time.
const imagens = new Map<string, Promise<HTMLImageElement | null>>();
function carregar(url: string): Promise<HTMLImageElement | null> {
  let p = imagens.get(url);
  if (!p) {
    p = new Promise((ok) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = () => {
        imagens.delete(url);
        ok(null);
      };
      img.src = url;
    });
    imagens.set(url, p);
  }
  return p;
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

// Shows one aurora element as its picture and follows the window's rest: at rest the picture stands; awake, the
// paused spots are moved on one step of their drift each second and the picture is drawn again; a resize or a
// change of appearance draws it again at once. When it cannot be drawn the spots are shown and drift by
// themselves. Answers the function that stops following.
export function seguirRepouso(aurora: HTMLElement): () => void {
  const doc = aurora.ownerDocument;
  const janela = doc.defaultView;
  let tela: HTMLCanvasElement | null = null;
  let vez = 0;
  let passo: ReturnType<typeof setTimeout> | undefined;
  const derivas = () =>
    [...aurora.querySelectorAll<HTMLElement>(".aurora-mancha")].flatMap((m) => (typeof m.getAnimations === "function" ? m.getAnimations() : []));
  const soltar = () => {
    vez++;
    clearTimeout(passo);
    aurora.classList.remove("em-quadro");
    tela?.remove();
    tela = null;
  };
  // Draws the picture as the spots stand, into the canvas on screen once there is one: the canvas is cleared and
  // filled in one task, so no frame shows it half drawn.
  const mostrar = async (minha: number): Promise<boolean> => {
    const alvo = tela ?? doc.createElement("canvas");
    alvo.className = "aurora-quadro";
    try {
      if (!(await desenhar(aurora, alvo))) return false;
    } catch {
      return false;
    }
    if (minha !== vez || !aurora.isConnected) return true; // a newer call owns the picture now
    // Where the drift stood when drawn (the canvas cannot be read back: its noise is an SVG picture).
    alvo.dataset.deriva = String(derivas()[0]?.currentTime ?? "");
    if (!tela) {
      tela = alvo;
      aurora.append(alvo);
      aurora.classList.add("em-quadro");
    }
    return true;
  };
  const seguir = (minha: number) => {
    clearTimeout(passo);
    if (repouso.getState().repousa || derivas().length === 0) return; // at rest, or no drift (reduced motion)
    passo = setTimeout(async () => {
      if (minha !== vez) return;
      for (const a of derivas()) a.currentTime = (Number(a.currentTime) || 0) + PASSO_DA_DERIVA_MS;
      if (!(await mostrar(minha))) return soltar();
      if (minha === vez) seguir(minha);
    }, PASSO_DA_DERIVA_MS);
  };
  const aplicar = async () => {
    const minha = ++vez;
    clearTimeout(passo);
    // The spots' boxes are read once the style that pauses them applies.
    await new Promise((ok) => requestAnimationFrame(() => ok(null)));
    if (minha !== vez || !aurora.isConnected) return;
    if (!(await mostrar(minha))) return soltar();
    if (minha === vez) seguir(minha);
  };
  void aplicar();
  // The picture already shows where the paused spots stand: resting only stops the steps, waking starts them.
  const parar = repouso.subscribe((s, antes) => {
    if (s.repousa === antes.repousa) return;
    if (tela) seguir(vez);
    else void aplicar();
  });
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
