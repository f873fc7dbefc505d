// The web process's CPU with a group open under traffic, for each program set side by side
// (bench/lib/programa.mjs): each program signed in beside its own local service with "cnv-familia" open and
// POR_MINUTO messages a minute arriving through the service's control API (half into the open group, one in FOTO
// of those a photo, the rest spread over other conversations). In each of RODADAS rounds, all programs at once:
//   - "tráfego": 30 s with no hand on the window (the page rests after its idle delay, as a window left open does);
//   - "rolando": the mouse wheel over the messages, up and back down, for about 15 s;
//   - "digitando": a phrase typed key by key into the composer (and left there, unsent).
// Figures: CPU of each part (% of one core) per phase, the median over the rounds, and each program's ratio to
// the first (the earlier build when QUORLA_ANTES names it). A shorter, repeatable cut of bench/soak.mjs's phases.
// Run: node bench/trafego_aberta.mjs (after scripts/construir testes); bench/rodar trafego_aberta.
import { abrirComConversa, ate, cpuPorParte, mediana, pausa, programas } from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";

const POR_MINUTO = Number(process.env.POR_MINUTO || 40);
const RODADAS = Number(process.env.RODADAS || 3);
const FOTO = 5;
const FASES = ["tráfego", "rolando", "digitando"];

async function entrar(programa) {
  const app = await abrirComConversa(programa, ABERTA);
  if (programa.estilo) {
    await app.js("const s = document.createElement('style'); s.textContent = arguments[0]; document.head.append(s); return true;", [programa.estilo]);
  }
  return { app, cpu: Object.fromEntries(FASES.map((f) => [f, []])) };
}

// % of one core used by each part while `durante` runs.
async function medir(c, fase, durante) {
  const antes = cpuPorParte(c.app.processos());
  const t0 = performance.now();
  await durante();
  const depois = cpuPorParte(c.app.processos());
  const s = (performance.now() - t0) / 1000;
  c.cpu[fase].push(Object.fromEntries(Object.entries(depois).map(([p, v]) => [p, ((v - (antes[p] ?? 0)) / s) * 100])));
}

async function rolar(c) {
  const r = await c.app.js(`
    const r = document.querySelector('.mensagens')?.getBoundingClientRect();
    return r ? [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)] : null;`);
  const j = c.app.janela();
  if (!r || !j) return;
  c.app.teclar("mousemove", "--window", j, String(r[0]), String(r[1]));
  for (const botao of ["4", "5"]) {
    for (let i = 0; i < 60; i++) {
      c.app.teclar("click", botao);
      await pausa(120);
    }
  }
}

let frases = 0;
async function digitar(c) {
  await c.app.js("const a = document.querySelector('.compositor-texto'); a.value = ''; a.focus(); return true;");
  for (const ch of `chego em dez minutos ${frases++}`) {
    c.app.teclar("type", ch);
    await pausa(90);
  }
  await pausa(1000);
  // The draft is cleared again through the composer (select all, delete), so that no phrase piles up.
  c.app.teclar("key", "ctrl+a", "BackSpace");
}

const lista = programas();
// QUORLA_ESTILO: a stylesheet added to the last program's page after it opens the group, to weigh one change of
// the drawing against the same build without it (QUORLA_ANTES naming the same executable).
if (process.env.QUORLA_ESTILO) lista.at(-1).estilo = process.env.QUORLA_ESTILO;
const corridas = [];
for (const p of lista) corridas.push(await entrar(p));
let vivo = true;
let n = 0;
const trafego = (async () => {
  while (vivo) {
    const chegada = chegadaDoTrafego(n++, { foto: FOTO, texto: "sob tráfego", idDaFoto: "foto-sob-trafego" });
    await Promise.all(corridas.map(async (c) => {
      const corpo = chegada.corpo(c.app.servico.origem);
      await c.app.servico.controle("POST", "mensagens", corpo).catch(() => {});
    }));
    await pausa(60000 / POR_MINUTO);
  }
})();

try {
  await pausa(20000);
  for (let r = 0; r < RODADAS; r++) {
    await Promise.all(corridas.map((c) => medir(c, "tráfego", () => pausa(30000))));
    await Promise.all(corridas.map((c) => medir(c, "rolando", () => rolar(c))));
    await Promise.all(corridas.map((c) => medir(c, "digitando", () => digitar(c))));
    console.error(`rodada ${r + 1} de ${RODADAS}`);
  }
} finally {
  vivo = false;
  await trafego;
  const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : "—");
  console.log(`"${ABERTA}" aberta, ${POR_MINUTO} mensagens por minuto (metade nela, uma em ${FOTO} delas com foto), ` +
    `mediana de ${RODADAS} rodadas (máquina compartilhada e carregada)`);
  console.log(["figura", ...corridas.map((c) => c.app.programa.nome + (c.app.programa.estilo ? " (+estilo)" : ""))].join(" | "));
  for (const fase of FASES) {
    for (const parte of ["web", "programa"]) {
      const m = corridas.map((c) => mediana(c.cpu[fase].map((x) => x[parte] ?? 0)));
      console.log([`CPU, ${fase}, ${parte} (% de um núcleo)`, ...m.map(f)].join(" | "));
      if (parte === "web" && m.length > 1) {
        console.log([`razão ao primeiro, ${fase}, web`, ...m.map((v) => (m[0] > 0 ? (v / m[0]).toFixed(2) : "—"))].join(" | "));
      }
    }
  }
  for (const c of corridas) await c.app.fechar();
}
