// Typing in an open group while messages pour in, for each program set side by side (bench/lib/programa.mjs):
// real keys (xdotool) into the composer, first with no traffic, then with messages arriving through the local
// service's control API (POR_MINUTO a minute, half into the open group, the rest into other conversations).
// Figures per phase:
//   - key to character on screen: from the moment the key is sent (each character its own xdotool call, the
//     clock read just before it) to the first animation frame after the composer holds the character (the frame
//     that draws it), both on this machine's wall clock; p50 and p95. The call's own start-up is included, the
//     same for every program and phase;
//   - Return to the service: from the moment Return is sent to the time the service stored the message (its
//     `createdAt`, same machine clock); median.
// Each figure with traffic is also given as a ratio to the same program's figure without traffic, same run.
// Run: node bench/digitacao.mjs (after scripts/construir testes). RODADAS (default 5) phrases per phase.
import { abrirComConversa, ate, mediana, pausa, programas } from "./lib/programa.mjs";

const RODADAS = Number(process.env.RODADAS || 5);
const POR_MINUTO = Number(process.env.POR_MINUTO || 120);
const ABERTA = "cnv-familia";
const OUTRAS = [
  ["cnv-ana", "usr-ana"],
  ["cnv-bruno", "usr-bruno"],
  ["cnv-padaria", "usr-padaria"],
];
const FRASE = "chego em dez minutos "; // 21 characters, the last one is typed before Return

// The stored copy of the phrase sent in round `r`, once the store holds the service's answer.
const ENVIADA = `
  const [texto, pronto] = arguments;
  const q = window.webkit.messageHandlers.quorla;
  const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
  q.postMessage("mensagens\\n" + JSON.stringify({ conversa: "${ABERTA}", antesDe: null, limite: 80 })).then(ler)
    .then((ms) => pronto({ criada: (ms || []).find((x) => x.content === texto && typeof x.id === "number")?.createdAt ?? null }),
          () => pronto({ criada: null }));`;

const p95 = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)] : NaN;
};

async function entrar(programa) {
  const app = await abrirComConversa(programa, ABERTA, { medirDigitacao: true });
  return { app, fases: {} };
}

async function frases(c, fase) {
  const teclas = [];
  const retornos = [];
  for (let r = 0; r < RODADAS; r++) {
    const texto = `${FRASE.trim()} ${fase[0]}${r}`;
    await c.app.js("window.__digitacao.vistos = []; document.querySelector('.compositor-texto').focus(); return true;");
    const enviadas = [];
    for (const ch of texto) {
      enviadas.push(Date.now());
      c.app.teclar("type", ch === " " ? " " : ch);
      await pausa(90);
    }
    const vistos = await ate(async () => {
      const v = await c.app.js("return window.__digitacao.vistos;");
      return v.length > texto.length ? v : null;
    }, 60000, "as teclas na tela");
    enviadas.forEach((t, i) => Number.isFinite(vistos[i + 1]) && teclas.push(vistos[i + 1] - t));
    const retorno = Date.now();
    c.app.teclar("key", "Return");
    const criada = await ate(() => c.app.jsAssincrono(ENVIADA, [texto]).then((r) => r?.criada), 60000, "a mensagem no serviço");
    retornos.push(Date.parse(criada) - retorno);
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
