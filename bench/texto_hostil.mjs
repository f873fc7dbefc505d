// What one row of other people's text costs to lay out and draw in the real window, against a frame (16.7 ms):
// a letter carrying 50,000 combining marks and a 1 MB message, each as sent and as the page now draws it (runs
// of marks clamped to 8, a long text drawn 4,000 characters at a time), beside an ordinary message of the same
// run as the baseline. Medians of RODADAS layouts (default 7), each of a fresh row in the conversation column.
// Run: node bench/texto_hostil.mjs (after scripts/construir testes).
import { abrirApp } from "../tests/e2e/lib/app.js";

const RODADAS = Number(process.env.RODADAS || 7);
const QUADRO_MS = 1000 / 60;
// The page's own limits (web/src/formatos/exibicao.ts).
const MARCAS_POR_LETRA = 8;
const TRECHO_VISIVEL = 4000;

const marcas = "a" + "\u0301".repeat(50000) + " e mais texto";
const mega = ("palavra comprida " + "x".repeat(40) + "\n").repeat(Math.ceil(1_000_000 / 58)).slice(0, 1_000_000);
const clampar = (t) => t.replace(new RegExp(`\\p{M}{${MARCAS_POR_LETRA + 1},}`, "gu"), (c) => Array.from(c).slice(0, MARCAS_POR_LETRA).join(""));
const casos = {
  comum: "Oi! Chego em dez minutos, me espera na entrada.",
  "marcas, como enviado": marcas,
  "marcas, como desenhado": clampar(marcas),
  "1 MB, como enviado": mega,
  "1 MB, como desenhado": mega.slice(0, TRECHO_VISIVEL) + "… Mostrar mais",
};

// A row with the bubble's text class in the page's own stylesheet; the time is that of its layout and paint
// (the next frame after it is put in).
const MEDIR = `
  const [texto, rodadas, pronto] = arguments;
  const tempos = [];
  (async () => {
    for (let i = 0; i < rodadas; i++) {
      const linha = document.createElement("div");
      linha.className = "bolha";
      linha.style.cssText = "position:fixed;left:40px;top:40px;width:520px;max-height:80vh;overflow:hidden;z-index:99";
      const corpo = document.createElement("div");
      corpo.className = "bolha-texto";
      corpo.textContent = texto;
      linha.appendChild(corpo);
      await new Promise((r) => requestAnimationFrame(() => r()));
      const t0 = performance.now();
      document.body.appendChild(linha);
      linha.getBoundingClientRect();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      tempos.push(performance.now() - t0);
      linha.remove();
    }
    tempos.sort((a, b) => a - b);
    pronto(tempos[tempos.length >> 1]);
  })();
`;

const app = await abrirApp();
try {
  await app.sessao.definirTempos(600000);
  const figuras = {};
  for (const [nome, texto] of Object.entries(casos)) figuras[nome] = await app.executarAssincrono(MEDIR, [texto, RODADAS]);
  const base = figuras.comum;
  for (const [nome, ms] of Object.entries(figuras)) {
    console.log(`${nome.padEnd(24)} ${ms.toFixed(1).padStart(9)} ms  ${(ms / QUADRO_MS).toFixed(2).padStart(7)} quadros  ${(ms / base).toFixed(1).padStart(7)}× o comum`);
  }
} finally {
  await app.fechar();
}
