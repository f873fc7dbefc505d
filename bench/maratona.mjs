// A long stay with messages arriving: each program (bench/lib/programa.mjs) signed in beside its own local
// service, all at the same time, 40 incoming messages a minute through the service's control API; first with the
// window visible, then hidden in the tray, then a while hidden without traffic. Prints, per program, the growth
// of memory per hour after the warm-up (least squares over samples every 15 s: PSS of the program and its web
// processes, and the web process's private memory) and the CPU of each part.
// Run: node bench/maratona.mjs [minutes, default 31] (after scripts/construir testes).
import { abrirPrograma, ate, cpu, memoria, pausa, programas } from "./lib/programa.mjs";

const TOTAL_MIN = Number(process.argv[2] || 31);
// warm-up, visible, hidden with traffic, hidden without: 10 %, 42 %, 42 %, 6 % of the whole.
const FASES = [
  ["aquecimento", 0.1, true, true],
  ["visível", 0.42, true, true],
  ["escondida", 0.42, false, true],
  ["escondida, sem mensagens", 0.06, false, false],
];
const POR_MINUTO = 40;
const REMETENTES = [
  ["cnv-ana", "usr-ana"],
  ["cnv-bruno", "usr-bruno"],
  ["cnv-familia", "usr-carla"],
  ["cnv-padaria", "usr-padaria"],
];

async function entrar(programa) {
  const app = await abrirPrograma(programa);
  await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 40000, "o QR Code");
  await app.servico.controle("POST", "pareamentos/aprovar", {});
  await ate(() => app.js("return document.querySelectorAll('.lista-rolagem .linha-da-lista').length >= 5;"), 40000, "a lista");
  return { app, amostras: [], cpu: {}, enviadas: 0, falhas: 0 };
}

// Least-squares slope of `campo` over the samples of `fases`, in MB per hour.
function inclinacao(amostras, fases, campo) {
  const s = amostras.filter((a) => fases.includes(a.fase));
  if (s.length < 3) return NaN;
  const mx = s.reduce((t, a) => t + a.t, 0) / s.length;
  const my = s.reduce((t, a) => t + a[campo], 0) / s.length;
  const num = s.reduce((t, a) => t + (a.t - mx) * (a[campo] - my), 0);
  const den = s.reduce((t, a) => t + (a.t - mx) ** 2, 0);
  return (num / den) * 3600;
}

const lista = programas();
const corridas = await Promise.all(lista.map(entrar));
const inicio = performance.now();
const agora = () => (performance.now() - inicio) / 1000;
let n = 0;
try {
  for (const [fase, fracao, visivel, comMensagens] of FASES) {
    if (!visivel) {
      for (const c of corridas) c.app.esconder();
      await Promise.all(corridas.map((c) => ate(async () => !c.app.janela(), 10000, "a janela escondida")));
    }
    const fim = performance.now() + fracao * TOTAL_MIN * 60000;
    const medidas = corridas.map((c) =>
      cpu(c.app.processos, async () => {
        let proxima = performance.now();
        while (performance.now() < fim) {
          const m = memoria(c.app.processos());
          c.amostras.push({ fase, t: agora(), pss: m.total, web: m.webPrivada });
          proxima += 15000;
          await pausa(Math.max(0, Math.min(proxima, fim) - performance.now()));
        }
      }).then((v) => (c.cpu[fase] = v)),
    );
    const trafego = (async () => {
      if (!comMensagens) return;
      while (performance.now() < fim - 60000 / POR_MINUTO) {
        const [conversa, remetente] = REMETENTES[n++ % REMETENTES.length];
        await Promise.all(
          corridas.map((c) =>
            c.app.servico
              .controle("POST", "mensagens", { conversationId: conversa, senderId: remetente, content: `mensagem ${n} da maratona` })
              .then(() => c.enviadas++, () => c.falhas++),
          ),
        );
        await pausa(60000 / POR_MINUTO);
      }
    })();
    await Promise.all([...medidas, trafego]);
    console.error(`${fase} terminada aos ${(agora() / 60).toFixed(1)} min`);
  }
} finally {
  const f = (v) => (Number.isFinite(v) ? v.toFixed(2) : "—");
  console.log(`maratona de ${TOTAL_MIN} min, ${POR_MINUTO} mensagens por minuto (máquina compartilhada)`);
  console.log(["figura", ...lista.map((p) => p.nome)].join(" | "));
  const linha = (nome, fn) => console.log([nome, ...corridas.map((c) => f(fn(c)))].join(" | "));
  linha("mensagens enviadas", (c) => c.enviadas);
  linha("PSS no fim do aquecimento (MB)", (c) => c.amostras.filter((a) => a.fase === "aquecimento").at(-1)?.pss);
  linha("PSS no fim (MB)", (c) => c.amostras.at(-1)?.pss);
  linha("PSS, MB/h após o aquecimento (com mensagens)", (c) => inclinacao(c.amostras, ["visível", "escondida"], "pss"));
  linha("privada do processo web, MB/h após o aquecimento", (c) => inclinacao(c.amostras, ["visível", "escondida"], "web"));
  linha("  visível", (c) => inclinacao(c.amostras, ["visível"], "web"));
  linha("  escondida", (c) => inclinacao(c.amostras, ["escondida"], "web"));
  linha("privada do processo web no fim do tráfego (MB)", (c) => c.amostras.filter((a) => a.fase === "escondida").at(-1)?.web);
  linha("privada do processo web no fim (MB)", (c) => c.amostras.at(-1)?.web);
  for (const [fase] of FASES) linha(`CPU, ${fase} (% de um núcleo)`, (c) => c.cpu[fase] * 100);
  for (const c of corridas) await c.app.fechar();
}
