// The open window at rest and under calls, for each program set side by side (bench/lib/programa.mjs): CPU
// with nothing happening on the pairing screen and in the signed-in window (the local service's seed), with a
// hand on the mouse and untouched, and hidden in the tray; PSS 5 s after the window maps; 1,000 neutral
// commands (a preference read: no store, no signal, no change) and 1,000 reads of a real page of messages (a
// conversation of long messages seeded in the service, whose newest page is about 35 KiB) sent at once.
// Medians of RODADAS runs (default 5), the programs taking turns.
// Run: node bench/janela.mjs (after scripts/construir testes).
import { abrirPrograma, ate, cpu, mediana, memoria, pausa, programas } from "./lib/programa.mjs";

const RODADAS = Number(process.env.RODADAS || 5);
const JANELA_MS = 8000; // each CPU figure is taken over this long
const OCIOSO_MS = 12000; // longer than the page takes to call itself untouched

// The conversation whose pages the reads take: the seed's, plus MENSAGENS_LONGAS long messages sent into it
// before sign-in, so that the sync stores them and its newest page (60 messages) is about 35 KiB of JSON.
const CONVERSA_LONGA = { conversationId: "cnv-bruno", senderId: "usr-bruno" };
const MENSAGENS_LONGAS = 60;
const PAGINA_MINIMA = 34 * 1024;
const textoLongo = (i) =>
  `Mensagem ${i} do relatório: revisei as planilhas de novembro, os números de vendas batem com o estoque.`;

// 1,000 commands sent at once, answered as the page reads them (a JSON text is parsed; an object is taken as is).
const CHAMADAS = `
  const [n, conversa, pronto] = arguments;
  const q = window.webkit.messageHandlers.quorla;
  const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
  const chamar = (m) => q.postMessage(m).then(ler);
  const todas = (m) => Promise.all(Array.from({ length: n }, () => chamar(m)));
  (async () => {
    const neutro = "preferencias\\n{}";
    const pagina = "mensagens\\n" + JSON.stringify({ conversa, antesDe: null, limite: null });
    const bytes = new TextEncoder().encode(JSON.stringify(await chamar(pagina))).length;
    await todas(neutro);
    await todas(pagina);
    let t0 = performance.now();
    await todas(neutro);
    const trivial = performance.now() - t0;
    t0 = performance.now();
    await todas(pagina);
    pronto({ trivial, banco: performance.now() - t0, bytes });
  })().catch((e) => pronto({ erro: String(e) }));
`;

// The size in bytes of the conversation's newest page as the page reads it.
const TAMANHO_DA_PAGINA = `
  const [conversa, pronto] = arguments;
  window.webkit.messageHandlers.quorla.postMessage("mensagens\\n" + JSON.stringify({ conversa, antesDe: null, limite: null }))
    .then((v) => pronto(new TextEncoder().encode(typeof v === "string" ? v : JSON.stringify(v)).length), () => pronto(0));
`;

// CPU over JANELA_MS while the pointer moves over the window every 2 s.
const comMao = (app) =>
  cpu(app.processos, async () => {
    for (let t = 0; t < JANELA_MS; t += 2000) {
      app.mexerPonteiro();
      await pausa(2000);
    }
  });
const parado = async (app) => {
  await pausa(OCIOSO_MS);
  return cpu(app.processos, () => pausa(JANELA_MS));
};

async function umaRodada(programa) {
  const f = {};
  const app = await abrirPrograma(programa);
  try {
    const mapeada = await ate(async () => app.janela() && performance.now(), 20000, "a janela");
    await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 30000, "o QR Code");
    await pausa(Math.max(0, mapeada + 5000 - performance.now()));
    const m = memoria(app.processos());
    f["memória, pareamento 5 s após mapear (PSS MB)"] = m.total;
    f["  dela, o processo web (PSS MB)"] = m.web;
    f["CPU, pareamento, mão no mouse (núcleos)"] = await comMao(app);
    f["CPU, pareamento, parado (núcleos)"] = await parado(app);

    for (let i = 0; i < MENSAGENS_LONGAS; i++) {
      await app.servico.controle("POST", "mensagens", { ...CONVERSA_LONGA, content: textoLongo(i) });
    }
    await app.servico.controle("POST", "pareamentos/aprovar", {});
    await ate(() => app.js("return document.querySelectorAll('.lista-rolagem .linha-da-lista').length >= 5;"), 40000, "a lista");
    await ate(async () => (await app.jsAssincrono(TAMANHO_DA_PAGINA, [CONVERSA_LONGA.conversationId])) >= PAGINA_MINIMA,
      40000, "a página longa no armazém");
    await pausa(3000);
    f["CPU, janela principal, mão no mouse (núcleos)"] = await comMao(app);
    app.mexerPonteiro();
    const r = await app.jsAssincrono(CHAMADAS, [1000, CONVERSA_LONGA.conversationId]);
    if (r.erro) throw new Error(r.erro);
    f["1.000 preferencias de uma vez (ms)"] = r.trivial;
    f["1.000 mensagens (página de 60) de uma vez (ms)"] = r.banco;
    f["  razão sobre 1.000 preferencias"] = r.banco / r.trivial;
    f["  tamanho da página (KiB)"] = r.bytes / 1024;
    f["CPU, janela principal, parado (núcleos)"] = await parado(app);
    f["memória, janela principal (PSS MB)"] = memoria(app.processos()).total;

    app.esconder();
    await ate(async () => !app.janela(), 10000, "a janela escondida");
    await pausa(3000);
    f["CPU, escondida na bandeja (núcleos)"] = await cpu(app.processos, () => pausa(JANELA_MS));
  } finally {
    await app.fechar();
  }
  return f;
}

const lista = programas();
const figuras = Object.fromEntries(lista.map((p) => [p.nome, []]));
for (let i = 0; i < RODADAS; i++) {
  for (const p of lista) {
    const f = await umaRodada(p);
    figuras[p.nome].push(f);
    console.error(`rodada ${i + 1} ${p.nome}: ` + Object.entries(f).map(([k, v]) => `${k.trim()} ${v.toFixed(3)}`).join("; "));
  }
}

const nomes = Object.keys(figuras[lista[0].nome][0]);
const med = (prog, nome) => mediana(figuras[prog].map((f) => f[nome]));
const fmt = (v) => (Math.abs(v) >= 100 ? v.toFixed(0) : Math.abs(v) >= 1 ? v.toFixed(2) : v.toFixed(3));
console.log(`medianas de ${RODADAS} rodadas (máquina compartilhada)`);
console.log(["figura", ...lista.map((p) => p.nome), lista.length > 1 ? "agora/antes" : ""].join(" | "));
for (const n of nomes) {
  const v = lista.map((p) => med(p.nome, n));
  console.log([n, ...v.map(fmt), v.length > 1 && v[0] ? fmt(v[1] / v[0]) + "x" : ""].join(" | "));
}
