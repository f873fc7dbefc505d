// The page's font stacks on this desktop. For every family name it does not hold, the engine asks fontconfig
// again for each new weight and size it draws; on a cold start the misses come on top of the first draw.
// 1. Cost: in a fresh program on the pairing screen, the forced layout of one line of text in each of eight
//    weights and sizes, with the page's stack and with the baseline, the stack that named the Mac and Windows
//    system fonts first (`ANTERIOR`), each in a program of its own; medians of RODADAS (default 5).
// 2. Look: one program with a conversation open, shot with the page's stacks and again with the baseline's,
//    pixel by pixel, in the light and in the dark appearance (shots in argv[2], default /tmp/quorla-fontes).
// Run: node bench/pilha_de_fontes.mjs (after scripts/construir testes).
import fs from "node:fs";
import path from "node:path";
import { abrirComConversa, abrirPrograma, ate, casaComAparencia, mediana, pausa, programas } from "./lib/programa.mjs";
import { ABERTA } from "./lib/trafego.mjs";
import { diferencaDePixels, pixelsDoPng } from "../tests/e2e/lib/imagens.js";

const ANTERIOR = {
  "--fonte": `-apple-system, BlinkMacSystemFont, "SF Pro Text", "Segoe UI Variable Text", "Segoe UI", Inter, "Noto Color Emoji", system-ui, sans-serif`,
  "--fonte-titulo": `-apple-system, BlinkMacSystemFont, "SF Pro Display", "Segoe UI Variable Display", "Segoe UI", Inter, "Noto Color Emoji", system-ui, sans-serif`,
  "--fonte-mono": `ui-monospace, "SF Mono", "Cascadia Mono", Menlo, Consolas, "Noto Color Emoji", monospace`,
};
const RODADAS = Number(process.env.RODADAS || 5);
const pasta = process.argv[2] || "/tmp/quorla-fontes";
fs.mkdirSync(pasta, { recursive: true });
const programa = programas().at(-1);

// Sets the baseline's stacks on the root element (over the stylesheet's), or none: the page's own.
const USAR = `const raiz = document.documentElement;
  for (const [nome, valor] of Object.entries(arguments[0])) raiz.style.setProperty(nome, valor);
  return true;`;

const MEDIR = `const tempos = [];
  for (const [peso, tamanho] of [[400, 13], [600, 14], [700, 15], [500, 12], [400, 17], [700, 11], [600, 20], [400, 12.5]]) {
    const d = document.createElement("div");
    d.textContent = "Ana Souza 12:30";
    d.style.cssText = "font-family: var(--fonte); font-weight: " + peso + "; font-size: " + tamanho + "px";
    document.body.append(d);
    const t = performance.now();
    void d.offsetHeight;
    tempos.push(performance.now() - t);
  }
  return tempos.reduce((a, b) => a + b, 0);`;

async function custoFrio(pilhas) {
  const app = await abrirPrograma(programa);
  try {
    await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code");
    await pausa(1000);
    await app.js(USAR, [pilhas]);
    return await app.js(MEDIR);
  } finally {
    await app.fechar();
  }
}

const custos = { agora: [], anterior: [] };
for (let i = 0; i < RODADAS; i++) {
  custos.agora.push(await custoFrio({}));
  custos.anterior.push(await custoFrio(ANTERIOR));
}
const [a, b] = [mediana(custos.agora), mediana(custos.anterior)];
console.log(`oito pesos e tamanhos novos, da tela fria (medianas de ${RODADAS}): pilha da página ${a.toFixed(0)} ms, ` +
  `pilha anterior ${b.toFixed(0)} ms (razão ${(a / b).toFixed(2)})`);

for (const escuro of [false, true]) {
  const casa = casaComAparencia(escuro, "quorla-fontes-");
  const app = await abrirComConversa(programa, ABERTA, { casa });
  try {
    // The caret would blink between the shots.
    await app.js(`const s = document.createElement("style"); s.textContent = "* { caret-color: transparent !important; }";
      document.head.append(s); return true;`);
    await pausa(12_000); // at rest: the aurora stands still
    const tema = escuro ? "escuro" : "claro";
    const daPagina = path.join(pasta, `pagina-${tema}.png`);
    await app.foto(daPagina);
    await app.js(USAR, [ANTERIOR]);
    await pausa(1500);
    const anterior = path.join(pasta, `anterior-${tema}.png`);
    await app.foto(anterior);
    const { diferentes, maior } = diferencaDePixels(pixelsDoPng(fs.readFileSync(daPagina)), pixelsDoPng(fs.readFileSync(anterior)));
    console.log(`${tema}: ${diferentes} pixels diferentes (mais de 2 níveis) entre as duas pilhas, diferença maior ${maior}`);
  } finally {
    await app.fechar();
    fs.rmSync(casa, { recursive: true, force: true });
  }
}
