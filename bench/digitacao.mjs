// Typing in an open group while messages pour in, for each program set side by side (bench/lib/programa.mjs):
// real keys (xdotool) into the composer, first with no traffic, then with messages arriving through the local
// service's control API (POR_MINUTO a minute, half into the open group, the rest into other conversations).
// Figures per phase:
//   - key to character on screen: from the key event's own time stamp (taken when the window received it) to
//     the first animation frame after the composer holds the character (the frame that draws it); p50 and p95;
//   - Return to the service: from the Return key's time stamp to the time the service stored the message (its
//     `createdAt`, same machine clock); median.
// Each figure with traffic is also given as a ratio to the same program's figure without traffic, same run.
// Run: node bench/digitacao.mjs (after scripts/construir testes). RODADAS (default 5) phrases per phase.
import { abrirPrograma, ate, mediana, pausa, programas } from "./lib/programa.mjs";

const RODADAS = Number(process.env.RODADAS || 5);
const POR_MINUTO = Number(process.env.POR_MINUTO || 120);
const ABERTA = "cnv-familia";
const OUTRAS = [
  ["cnv-ana", "usr-ana"],
  ["cnv-bruno", "usr-bruno"],
  ["cnv-padaria", "usr-padaria"],
];
const FRASE = "chego em dez minutos "; // 21 characters, the last one is typed before Return

// Installed once in the page: records each key's latency and the Return's epoch time.
const MEDIR = `
  const area = document.querySelector('.compositor-texto');
  const m = (window.__digitacao = { teclas: [], retorno: null });
  area.addEventListener('keydown', (e) => {
    const t0 = e.timeStamp;
    if (e.key === 'Enter') { m.retorno = performance.timeOrigin + t0; return; }
    if (e.key.length !== 1) return;
    const antes = area.value.length;
    const olhar = () => {
      if (area.value.length > antes) requestAnimationFrame(() => m.teclas.push(performance.now() - t0));
      else requestAnimationFrame(olhar);
    };
    olhar();
  }, true);
  return true;`;

// The stored copy of the phrase sent in round `r`, once the store holds the service's answer.
const ENVIADA = `
  const [texto, pronto] = arguments;
  const q = window.webkit.messageHandlers.quorla;
  const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
  q.postMessage("mensagens\\n" + JSON.stringify({ conversa: "${ABERTA}", antesDe: null, limite: 80 })).then(ler)
    .then((ms) => pronto((ms || []).find((x) => x.content === texto && typeof x.id === "number")?.createdAt ?? null),
          () => pronto(null));`;

const p95 = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)] : NaN;
};

async function entrar(programa) {
  const app = await abrirPrograma(programa);
  await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 40000, "o QR Code");
  await app.servico.controle("POST", "pareamentos/aprovar", {});
  await ate(() => app.js(`return !!document.querySelector('[data-conversa="${ABERTA}"]');`), 60000, "a lista");
  await app.js(`document.querySelector('[data-conversa="${ABERTA}"]').click(); return true;`);
  await ate(() => app.js("return !!document.querySelector('.compositor-texto');"), 30000, "o compositor");
  await app.js(MEDIR);
  return { app, fases: {} };
}

async function frases(c, fase) {
  const teclas = [];
  const retornos = [];
  for (let r = 0; r < RODADAS; r++) {
    const texto = `${FRASE.trim()} ${fase[0]}${r}`;
    await c.app.js("window.__digitacao.teclas = []; window.__digitacao.retorno = null; document.querySelector('.compositor-texto').focus(); return true;");
    c.app.teclar("type", "--delay", "90", texto);
    await ate(() => c.app.js("return window.__digitacao.teclas.length;").then((n) => n >= texto.length), 60000, "as teclas na tela");
    c.app.teclar("key", "Return");
    const criada = await ate(() => c.app.jsAssincrono(ENVIADA, [texto]), 60000, "a mensagem no serviço");
    const retorno = await c.app.js("return window.__digitacao.retorno;");
    teclas.push(...(await c.app.js("return window.__digitacao.teclas;")));
    if (retorno) retornos.push(Date.parse(criada) - retorno);
    await pausa(1500);
  }
  c.fases[fase] = { p50: mediana(teclas), p95: p95(teclas), retorno: mediana(retornos) };
}

const lista = programas();
const corridas = [];
for (const p of lista) corridas.push(await entrar(p));
try {
  for (const c of corridas) await frases(c, "sem tráfego");
  let n = 0;
  let vivo = true;
  const trafego = (async () => {
    while (vivo) {
      const [conversa, remetente] = n % 2 ? OUTRAS[(n >> 1) % OUTRAS.length] : [ABERTA, "usr-carla"];
      n++;
      await Promise.all(corridas.map((c) =>
        c.app.servico.controle("POST", "mensagens", { conversationId: conversa, senderId: remetente, content: `chegada ${n}` })
          .catch(() => {})));
      await pausa(60000 / POR_MINUTO);
    }
  })();
  await pausa(5000);
  for (const c of corridas) await frases(c, "com tráfego");
  vivo = false;
  await trafego;
} finally {
  const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : "—");
  const r = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? (a / b).toFixed(2) : "—");
  console.log(`digitação com ${POR_MINUTO} mensagens por minuto, ${RODADAS} frases por fase (máquina compartilhada e carregada)`);
  console.log(["figura", ...corridas.map((c) => c.app.programa.nome)].join(" | "));
  const linha = (nome, fn) => console.log([nome, ...corridas.map(fn)].join(" | "));
  for (const fase of ["sem tráfego", "com tráfego"]) {
    linha(`tecla à tela p50 (ms), ${fase}`, (c) => f(c.fases[fase]?.p50));
    linha(`tecla à tela p95 (ms), ${fase}`, (c) => f(c.fases[fase]?.p95));
    linha(`Return ao serviço (ms), ${fase}`, (c) => f(c.fases[fase]?.retorno));
  }
  const razao = (k) => (c) => r(c.fases["com tráfego"]?.[k], c.fases["sem tráfego"]?.[k]);
  linha("razão com/sem tráfego, tecla p50", razao("p50"));
  linha("razão com/sem tráfego, tecla p95", razao("p95"));
  linha("razão com/sem tráfego, Return ao serviço", razao("retorno"));
  for (const c of corridas) await c.app.fechar();
}
