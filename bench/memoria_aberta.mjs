// What a conversation left open under heavy traffic keeps, per 1,000 arrivals, for each program set side by side
// (bench/lib/programa.mjs): each program signed in beside its own local service with the group "cnv-familia" open,
// POR_MINUTO messages a minute (300 by default) arriving through the service's control API, half into the open
// group (one in FOTO of those a photo, each under an attachment id of its own), the rest spread over other
// conversations. The soak's traffic sped up, so that what grows per arrival shows in minutes instead of hours.
// Every AMOSTRA_S seconds, per program:
//   - anonymous memory of the web process and of the program (smaps_rollup);
//   - read from the page through WebDriver: DOM elements, <img> elements, object URLs alive (created and not
//     revoked since the probe was installed), listeners added and not removed, timers pending, rows of the
//     message list.
// Figures: each counter at the end of the warm-up and at the end, and its least-squares slope per 1,000 arrivals
// after the warm-up (anonymous memory in MB per 1,000 arrivals); for memory also the slope of its floor (below).
// Run: node bench/memoria_aberta.mjs [minutes, default 12] (after scripts/construir testes); bench/rodar memoria_aberta.
import { abrirComConversa, anonimaPorParte, pausa, programas } from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";

const TOTAL_MIN = Number(process.argv[2] || 12);
const POR_MINUTO = Number(process.env.POR_MINUTO || 300);
const AMOSTRA_S = Number(process.env.AMOSTRA_S || 30);
const FOTO = Number(process.env.FOTO ?? 5); // one in FOTO messages into the open group is a photo (0: none)
const AQUECIMENTO = 0.2;

// Counts what the page creates from now on: object URLs, listeners and timers alive.
const SONDA = `
  if (window.__sonda) return true;
  const s = (window.__sonda = { urls: 0, ouvintes: 0, porAlvo: {}, timers: new Set(), intervalos: new Set() });
  const alvo = (t, tipo) => (t?.constructor?.name ?? "?") + ":" + tipo;
  const criar = URL.createObjectURL, revogar = URL.revokeObjectURL;
  const vivas = new Set();
  URL.createObjectURL = function (o) { const u = criar.call(URL, o); vivas.add(u); s.urls = vivas.size; return u; };
  URL.revokeObjectURL = function (u) { vivas.delete(u); s.urls = vivas.size; return revogar.call(URL, u); };
  const add = EventTarget.prototype.addEventListener, rem = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (...a) { s.ouvintes++; const k = alvo(this, a[0]); s.porAlvo[k] = (s.porAlvo[k] ?? 0) + 1; return add.apply(this, a); };
  EventTarget.prototype.removeEventListener = function (...a) { s.ouvintes--; const k = alvo(this, a[0]); s.porAlvo[k] = (s.porAlvo[k] ?? 0) - 1; return rem.apply(this, a); };
  const st = window.setTimeout, ct = window.clearTimeout, si = window.setInterval, ci = window.clearInterval;
  window.setTimeout = function (f, ...r) {
    const id = st.call(window, (...x) => { s.timers.delete(id); return typeof f === "function" ? f(...x) : undefined; }, ...r);
    s.timers.add(id);
    return id;
  };
  window.clearTimeout = function (id) { s.timers.delete(id); return ct.call(window, id); };
  window.setInterval = function (...a) { const id = si.apply(window, a); s.intervalos.add(id); return id; };
  window.clearInterval = function (id) { s.intervalos.delete(id); return ci.call(window, id); };
  return true;`;

const CONTAR = `
  const s = window.__sonda;
  return {
    dom: document.getElementsByTagName('*').length,
    imagens: document.getElementsByTagName('img').length,
    linhas: document.querySelectorAll('.mensagens .grupo-da-linha').length,
    urls: s.urls,
    ouvintes: s.ouvintes,
    timers: s.timers.size + s.intervalos.size,
    porAlvo: Object.entries(s.porAlvo).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, v]) => k + " " + v).join(", "),
  };`;

function inclinacao(pontos) {
  if (pontos.length < 3) return NaN;
  const mx = pontos.reduce((t, [x]) => t + x, 0) / pontos.length;
  const my = pontos.reduce((t, [, y]) => t + y, 0) / pontos.length;
  const num = pontos.reduce((t, [x, y]) => t + (x - mx) * (y - my), 0);
  const den = pontos.reduce((t, [x]) => t + (x - mx) ** 2, 0);
  return den ? num / den : NaN;
}

// The slope of the floor: the samples after the warm-up cut in QUARTOS stretches of arrivals, the lowest of each
// (the memory just after a collection), fitted by least squares. Collections come at their own times, each one
// taking tens of MB back, so the floor shows what stays where the plain slope mostly shows when they came.
const QUARTOS = 4;
function piso(amostras, chave) {
  const s = amostras.filter((a) => Number.isFinite(a[chave]));
  if (s.length < QUARTOS * 2) return NaN;
  const pontos = [];
  for (let q = 0; q < QUARTOS; q++) {
    const parte = s.slice(Math.floor((q * s.length) / QUARTOS), Math.floor(((q + 1) * s.length) / QUARTOS));
    const menor = parte.reduce((m, a) => (a[chave] < m[chave] ? a : m));
    pontos.push([menor.chegadas, menor[chave]]);
  }
  return inclinacao(pontos);
}

const corridas = [];
for (const p of programas()) {
  const app = await abrirComConversa(p, ABERTA);
  await app.js(SONDA);
  corridas.push({ app, amostras: [], enviadas: 0, falhas: 0 });
}
let vivo = true;
let n = 0;
let fase = "aquecimento";

const amostrar = async () => {
  for (const c of corridas) {
    const mem = anonimaPorParte(c.app.processos());
    const pagina = await c.app.js(CONTAR).catch(() => ({}));
    c.amostras.push({ fase, chegadas: n, web: mem.web, programa: mem.programa, ...pagina });
  }
};

try {
  await pausa(20000); // the first sync and the open group's photos settle
  const trafego = (async () => {
    while (vivo) {
      const chegada = chegadaDoTrafego(n++, { foto: FOTO, texto: "da corrida", idDaFoto: "foto-da-corrida" });
      await Promise.all(corridas.map(async (c) => {
        const corpo = chegada.corpo(c.app.servico.origem);
        try {
          await c.app.servico.controle("POST", "mensagens", corpo);
          c.enviadas++;
        } catch {
          c.falhas++;
        }
      }));
      await pausa(60000 / POR_MINUTO);
    }
  })();
  const fim = Date.now() + TOTAL_MIN * 60000;
  const fimDoAquecimento = Date.now() + AQUECIMENTO * TOTAL_MIN * 60000;
  while (Date.now() < fim) {
    await pausa(AMOSTRA_S * 1000);
    if (Date.now() >= fimDoAquecimento) fase = "medida";
    await amostrar();
    const ult = corridas.map((c) => `${c.app.programa.nome} ${c.amostras.at(-1).web?.toFixed(1)} MB dom ${c.amostras.at(-1).dom}`);
    console.error(`${n} chegadas: ${ult.join(", ")}`);
  }
  vivo = false;
  await trafego;
} finally {
  vivo = false;
  const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : "—");
  console.log(
    `"${ABERTA}" aberta por ${TOTAL_MIN} min, ${POR_MINUTO} mensagens por minuto (metade nela, uma em ${FOTO} delas com foto), ` +
      `amostras a cada ${AMOSTRA_S} s (máquina compartilhada e carregada)`,
  );
  console.log(["figura", ...corridas.map((c) => c.app.programa.nome)].join(" | "));
  const linha = (nome, fn) => console.log([nome, ...corridas.map(fn)].join(" | "));
  linha("mensagens enviadas (falhas)", (c) => `${c.enviadas} (${c.falhas})`);
  const medidas = (c) => c.amostras.filter((a) => a.fase === "medida");
  for (const [chave, nome, d] of [
    ["web", "anônima do processo web (MB)", 1],
    ["programa", "anônima do programa (MB)", 1],
    ["dom", "elementos no DOM", 0],
    ["imagens", "elementos <img>", 0],
    ["linhas", "linhas da lista de mensagens", 0],
    ["urls", "URLs de objeto vivas", 0],
    ["ouvintes", "ouvintes acrescentados e não tirados", 0],
    ["timers", "timers pendentes", 0],
  ]) {
    linha(`${nome}: fim do aquecimento → fim`, (c) =>
      `${f(c.amostras.filter((a) => a.fase === "aquecimento").at(-1)?.[chave], d)} → ${f(c.amostras.at(-1)?.[chave], d)}`);
    linha(`${nome}: por 1.000 chegadas`, (c) =>
      f(inclinacao(medidas(c).filter((a) => Number.isFinite(a[chave])).map((a) => [a.chegadas, a[chave]])) * 1000, 2));
    if (chave === "web" || chave === "programa") linha(`${nome}: piso, por 1.000 chegadas`, (c) => f(piso(medidas(c), chave) * 1000, 2));
  }
  linha("ouvintes por alvo e evento, no fim (os mais numerosos)", (c) => c.amostras.at(-1)?.porAlvo ?? "—");
  // MEMORIA_AMOSTRAS: a file that takes every sample, to look at them again.
  if (process.env.MEMORIA_AMOSTRAS) {
    const { writeFileSync } = await import("node:fs");
    writeFileSync(process.env.MEMORIA_AMOSTRAS, JSON.stringify(corridas.map((c) => ({ nome: c.app.programa.nome, amostras: c.amostras }))));
  }
  for (const c of corridas) await c.app.fechar();
}
