// A long stay with a conversation open under traffic, for each program set side by side (bench/lib/programa.mjs):
// each program signed in beside its own local service with the group "cnv-familia" open, POR_MINUTO messages a
// minute arriving through the service's control API (half into the open group, one in FOTO of those a photo, the
// rest spread over other conversations), and every few minutes a user's hand on it: the mouse wheel scrolls the
// messages up and back down, then real keys (xdotool) type a phrase into the composer and Return sends it.
// Phases: warm-up (10 % of the length), visible with traffic (70 %, with the scrolling and typing in it), hidden in
// the tray with traffic (20 %). Before the traffic starts, a few phrases are typed as the same run's baseline.
// Figures per program:
//   - key to character on screen p50/p95 (from the moment the key is sent to the first animation frame after the
//     composer holds it) and Return to the service (to the `createdAt` the service stored), without traffic and
//     under traffic, with their ratio;
//   - CPU of each process (% of one core) per phase: warm-up, visible with traffic (between the hands' visits),
//     scrolling and typing (during them), hidden;
//   - anonymous memory growth of each process in MB per hour, least squares over samples every 15 s after the
//     warm-up (visible, and hidden), and the anonymous memory at the end of the warm-up and at the end;
//   - the messages sent and how many of those into the open group the store holds at the end.
// Run: node bench/soak.mjs [minutes, default 60] (after scripts/construir testes); bench/rodar soak.
import {
  abrirComConversa, anonimaPorParte, ate, cpuPorParte, mediana, pausa, programas,
} from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";

const TOTAL_MIN = Number(process.argv[2] || 60);
const POR_MINUTO = Number(process.env.POR_MINUTO || 40);
const FOTO = 5; // one in five messages into the open group carries a photo
const A_CADA_MIN = Number(process.env.A_CADA_MIN || 4); // minutes between the hands' visits
const FRASE = "chego em dez minutos "; // 21 characters, as digitacao.mjs
const AQUECIMENTO = 0.1;
const VISIVEL = 0.7;

// The stored copies of the open group's newest messages: [content, createdAt of the server copy or null].
const GUARDADAS = `
  const [limite, pronto] = arguments;
  const q = window.webkit.messageHandlers.quorla;
  const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
  q.postMessage("mensagens\\n" + JSON.stringify({ conversa: "${ABERTA}", antesDe: null, limite })).then(ler)
    .then((ms) => pronto((ms || []).map((x) => [x.content, typeof x.id === "number" ? x.createdAt : null])),
          () => pronto(null));`;

// Every stored message of the open group, newest page first and then older pages (the store answers at most
// 500 at a time): [content, createdAt of the server copy or null].
const TODAS_GUARDADAS = `
  const pronto = arguments[arguments.length - 1];
  const q = window.webkit.messageHandlers.quorla;
  const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
  (async () => {
    const todas = [];
    let antesDe = null;
    for (;;) {
      const ms = ler(await q.postMessage("mensagens\\n" + JSON.stringify({ conversa: "${ABERTA}", antesDe, limite: 500 }))) || [];
      for (const x of ms) todas.push([x.content, typeof x.id === "number" ? x.createdAt : null]);
      const ids = ms.map((x) => x.id).filter((id) => typeof id === "number");
      if (ids.length < 500) break;
      antesDe = Math.min(...ids);
    }
    return todas;
  })().then(pronto, () => pronto(null));`;

const p95 = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)] : NaN;
};

async function entrar(programa) {
  const app = await abrirComConversa(programa, ABERTA, { medirDigitacao: true });
  return {
    app, cpu: {}, tempo: {}, amostras: [], teclas: {}, retornos: {}, enviadas: 0, noGrupo: [], falhas: 0, fase: "aquecimento",
  };
}

// CPU of each part while `durante` runs, added to the program's figures for `fase`.
async function medirCpu(c, fase, durante) {
  const antes = cpuPorParte(c.app.processos());
  const t0 = performance.now();
  c.fase = fase;
  await durante();
  const depois = cpuPorParte(c.app.processos());
  const s = (performance.now() - t0) / 1000;
  c.tempo[fase] = (c.tempo[fase] ?? 0) + s;
  const soma = (c.cpu[fase] ??= {});
  for (const [parte, v] of Object.entries(depois)) soma[parte] = (soma[parte] ?? 0) + (v - (antes[parte] ?? 0));
}

// The mouse wheel over the messages: up `n` notches, then back down past where it started.
async function rolar(c, n) {
  const r = await c.app.js(`
    const r = document.querySelector('.mensagens')?.getBoundingClientRect();
    return r ? [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)] : null;`);
  const j = c.app.janela();
  if (!r || !j) return;
  const altura = () => c.app.js("return document.querySelector('.mensagens')?.scrollTop ?? null;");
  const antes = await altura();
  c.app.teclar("mousemove", "--window", j, String(r[0]), String(r[1]));
  for (let i = 0; i < n; i++) {
    c.app.teclar("click", "4");
    await pausa(120);
  }
  await pausa(500);
  c.rolagens = (c.rolagens ?? 0) + 1;
  if ((await altura()) < antes) c.moveram = (c.moveram ?? 0) + 1;
  for (let i = 0; i < n + 10; i++) {
    c.app.teclar("click", "5");
    await pausa(120);
  }
  await pausa(500);
}

// One phrase typed key by key and sent with Return; key and Return figures go under `chave`.
async function frase(c, chave, texto) {
  await c.app.js("window.__digitacao.vistos = []; document.querySelector('.compositor-texto').focus(); return true;");
  const enviadas = [];
  for (const ch of texto) {
    enviadas.push(Date.now());
    c.app.teclar("type", ch);
    await pausa(90);
  }
  const vistos = await ate(async () => {
    const v = await c.app.js("return window.__digitacao.vistos;");
    return v.length > texto.length ? v : null;
  }, 60000, "as teclas na tela");
  const teclas = (c.teclas[chave] ??= []);
  enviadas.forEach((t, i) => Number.isFinite(vistos[i + 1]) && teclas.push(vistos[i + 1] - t));
  const retorno = Date.now();
  c.app.teclar("key", "Return");
  const criada = await ate(async () => {
    const ms = await c.app.jsAssincrono(GUARDADAS, [80]);
    return ms?.find(([t, quando]) => t === texto && quando)?.[1];
  }, 60000, "a mensagem no serviço");
  (c.retornos[chave] ??= []).push(Date.parse(criada) - retorno);
}

let visitas = 0;
async function visita(c, chave) {
  await rolar(c, 12);
  await frase(c, chave, `${FRASE.trim()} ${chave[0]}${visitas++}`);
}

// Least-squares slope of `f(amostra)` over the samples of `fases`, in MB per hour.
function inclinacao(amostras, fases, f) {
  const s = amostras.filter((a) => fases.includes(a.fase) && Number.isFinite(f(a)));
  if (s.length < 3) return NaN;
  const mx = s.reduce((t, a) => t + a.t, 0) / s.length;
  const my = s.reduce((t, a) => t + f(a), 0) / s.length;
  const num = s.reduce((t, a) => t + (a.t - mx) * (f(a) - my), 0);
  const den = s.reduce((t, a) => t + (a.t - mx) ** 2, 0);
  return (num / den) * 3600;
}

const lista = programas();
const corridas = [];
for (const p of lista) corridas.push(await entrar(p));
const inicio = performance.now();
const agora = () => (performance.now() - inicio) / 1000;
let vivo = true;
let n = 0;

// Memory every 15 s, each sample under the phase its program is in.
const amostrar = (async () => {
  while (vivo) {
    for (const c of corridas) c.amostras.push({ fase: c.fase, t: agora(), mem: anonimaPorParte(c.app.processos()) });
    await pausa(15000);
  }
})();

try {
  // The same run's baseline: phrases typed before any traffic, once the page has settled after signing in (the
  // first sync, the photos of the open group).
  await pausa(30000);
  for (const c of corridas) for (let i = 0; i < 3; i++) await frase(c, "sem tráfego", `${FRASE.trim()} b${i}`);

  const trafego = (async () => {
    while (vivo) {
      const chegada = chegadaDoTrafego(n++, { foto: FOTO, texto: "da maratona", idDaFoto: "foto-da-maratona" });
      const grupo = chegada.grupo;
      await Promise.all(corridas.map(async (c) => {
        const corpo = chegada.corpo(c.app.servico.origem);
        try {
          await c.app.servico.controle("POST", "mensagens", corpo);
          c.enviadas++;
          if (grupo) c.noGrupo.push(corpo.content);
        } catch {
          c.falhas++;
        }
      }));
      await pausa(60000 / POR_MINUTO);
    }
  })();

  const t0 = agora();
  const ate_ = (fracao) => t0 + fracao * TOTAL_MIN * 60;
  await Promise.all(corridas.map((c) => medirCpu(c, "aquecimento", () => pausa(AQUECIMENTO * TOTAL_MIN * 60000))));
  console.error(`aquecimento terminado aos ${(agora() / 60).toFixed(1)} min`);

  // Visible: quiet stretches with traffic, and the hands' visits one program after the other.
  const fimVisivel = ate_(AQUECIMENTO + VISIVEL);
  while (agora() < fimVisivel - 10) {
    const quieto = Math.min(A_CADA_MIN * 60, fimVisivel - agora() - 40);
    if (quieto > 0) await Promise.all(corridas.map((c) => medirCpu(c, "visível com tráfego", () => pausa(quieto * 1000))));
    for (const c of corridas) {
      await medirCpu(c, "rolando e digitando", () => visita(c, "com tráfego"));
      c.fase = "visível com tráfego";
    }
    console.error(`visita aos ${(agora() / 60).toFixed(1)} min`);
  }

  for (const c of corridas) c.app.esconder();
  await Promise.all(corridas.map((c) => ate(async () => !c.app.janela(), 10000, "a janela escondida")));
  const resto = Math.max(10, ate_(1) - agora());
  await Promise.all(corridas.map((c) => medirCpu(c, "escondida", () => pausa(resto * 1000))));
  console.error(`escondida terminada aos ${(agora() / 60).toFixed(1)} min`);

  vivo = false;
  await trafego;
  await pausa(3000);
  for (const c of corridas) {
    const guardadas = new Set(((await c.app.jsAssincrono(TODAS_GUARDADAS, []).catch(() => null)) ?? []).map(([t]) => t));
    c.guardadasNoGrupo = c.noGrupo.filter((t) => guardadas.has(t)).length;
  }
} finally {
  vivo = false;
  await amostrar;
  const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : "—");
  const r = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? (a / b).toFixed(2) : "—");
  console.log(
    `soak de ${TOTAL_MIN} min com "${ABERTA}" aberta, ${POR_MINUTO} mensagens por minuto (metade nela, uma em ${FOTO} delas ` +
      `com foto), rolagem e digitação a cada ${A_CADA_MIN} min (máquina compartilhada e carregada)`,
  );
  console.log(["figura", ...corridas.map((c) => c.app.programa.nome)].join(" | "));
  const linha = (nome, fn) => console.log([nome, ...corridas.map(fn)].join(" | "));
  linha("mensagens enviadas (falhas)", (c) => `${c.enviadas} (${c.falhas})`);
  linha("rolagens que subiram a lista / rolagens", (c) => `${c.moveram ?? 0} / ${c.rolagens ?? 0}`);
  linha("no grupo aberto: enviadas / guardadas no fim", (c) => `${c.noGrupo.length} / ${c.guardadasNoGrupo ?? "—"}`);
  for (const chave of ["sem tráfego", "com tráfego"]) {
    linha(`tecla à tela p50 (ms), ${chave}`, (c) => f(mediana(c.teclas[chave] ?? [])));
    linha(`tecla à tela p95 (ms), ${chave}`, (c) => f(p95(c.teclas[chave] ?? [])));
    linha(`Return ao serviço, mediana (ms), ${chave}`, (c) => f(mediana(c.retornos[chave] ?? [])));
  }
  linha("razão com/sem tráfego, tecla p50", (c) => r(mediana(c.teclas["com tráfego"] ?? []), mediana(c.teclas["sem tráfego"] ?? [])));
  linha("razão com/sem tráfego, tecla p95", (c) => r(p95(c.teclas["com tráfego"] ?? []), p95(c.teclas["sem tráfego"] ?? [])));
  linha("razão com/sem tráfego, Return ao serviço", (c) =>
    r(mediana(c.retornos["com tráfego"] ?? []), mediana(c.retornos["sem tráfego"] ?? [])));
  const partes = ["programa", "web", "rede"];
  for (const fase of ["aquecimento", "visível com tráfego", "rolando e digitando", "escondida"]) {
    for (const parte of partes) linha(`CPU, ${fase}, ${parte} (% de um núcleo)`, (c) => f((c.cpu[fase]?.[parte] / c.tempo[fase]) * 100));
  }
  for (const parte of partes) {
    const de = (a) => a.mem[parte];
    linha(`anônima, ${parte}, no fim do aquecimento (MB)`, (c) => f(c.amostras.filter((a) => a.fase === "aquecimento").at(-1)?.mem[parte]));
    linha(`anônima, ${parte}, no fim (MB)`, (c) => f(c.amostras.at(-1)?.mem[parte]));
    linha(`anônima, ${parte}, MB/h visível (após o aquecimento)`, (c) =>
      f(inclinacao(c.amostras, ["visível com tráfego", "rolando e digitando"], de), 2));
    linha(`anônima, ${parte}, MB/h escondida`, (c) => f(inclinacao(c.amostras, ["escondida"], de), 2));
  }
  for (const c of corridas) await c.app.fechar();
}
