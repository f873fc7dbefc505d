// First sign-in of a large account, as the user waits for it: from the phone's approval to the last sync page
// applied (the store holding the backlog's last cursor) and to the list on screen (the rows drawn no longer
// changing), at 206 / 2,006 / 20,006 conversations (the seed's five plus a backlog of direct conversations, each
// with MENSAGENS_POR_CONVERSA messages). The baseline, in the same run against the same service: Node reading the
// same pages alone, one after another, as the program asks for them. Each program set side by side
// (bench/lib/programa.mjs: the current test build, and the earlier one when QUORLA_ANTES names it) gets a local
// service of its own on its own port.
// Run: node bench/entrada.mjs (after scripts/construir testes). TAMANHOS=206,2006 picks sizes, RODADAS runs per
// size (default 3; RODADAS_ANTES for the earlier build, default the same), DETALHE=1 prints when each sync request
// of a run came (ms after the approval) with its cursor. An earlier build that takes the service's origin as an
// argument: QUORLA_ANTES_ORIGEM=argumento. bench/sincronia.mjs times a backlog's sync from a reload inside a
// running program, to the store; this one times what the user waits for after the phone approves.
import { abrirPrograma, ate, mediana, pausa, programas } from "./lib/programa.mjs";

const TAMANHOS = (process.env.TAMANHOS || "206,2006,20006").split(",").map(Number);
const POR_CONVERSA = Number(process.env.MENSAGENS_POR_CONVERSA || 2);
const RODADAS = Number(process.env.RODADAS || 3);
const RODADAS_ANTES = Number(process.env.RODADAS_ANTES || RODADAS);
const PRAZO_MS = Number(process.env.PRAZO_MS || 900_000);
const DA_SEMENTE = 5; // conversations the local service starts with

// Node reading every page, as the program asks for them (limit 500, each after the previous one's answer).
async function lerComoONode(servico) {
  const { accessToken } = await servico.controle("POST", "sessoes", { deviceId: "bench-node" });
  const t0 = performance.now();
  let cursor = null, paginas = 0;
  for (;;) {
    const r = await fetch(`${servico.origem}/v1/sync?${cursor ? `cursor=${cursor}&` : ""}limit=500`, {
      headers: { Accept: "application/json", Authorization: "Bearer " + accessToken },
    });
    const p = JSON.parse(await r.text());
    paginas++;
    cursor = p.cursor;
    if (!p.hasMore) return { ms: performance.now() - t0, cursor, paginas };
  }
}

// In the page: each time the list's drawn rows (their texts and the list's height) change, the frame's time; and
// when each write of the sync cursor to the store was answered (the page writes it once a page is applied).
const SONDA = `
  window.listaDesenhada = [];
  window.cursores = [];
  const proto = Object.getPrototypeOf(window.webkit.messageHandlers.quorla);
  const postar = proto.postMessage;
  proto.postMessage = function (m) {
    const p = postar.call(this, m);
    if (typeof m === "string" && m.startsWith("estado_gravar\\n")) {
      const { chave, valor } = JSON.parse(m.slice(m.indexOf("\\n") + 1));
      if (chave === "cursor") p.then(() => window.cursores.push([performance.now(), valor]), () => {});
    }
    return p;
  };
  let ultima = null, pedido = false;
  const olhar = () => {
    pedido = false;
    const rolagem = document.querySelector(".lista-rolagem");
    if (!rolagem) return;
    const linhas = rolagem.querySelectorAll(".linha-da-lista");
    const assinatura = rolagem.scrollHeight + "|" + [...linhas].map((l) => l.textContent).join("|");
    if (assinatura === ultima) return;
    ultima = assinatura;
    window.listaDesenhada.push([performance.now(), linhas.length]);
  };
  new MutationObserver(() => {
    if (!pedido) {
      pedido = true;
      requestAnimationFrame(olhar);
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  return true;`;

async function umaRodada(programa, tamanho) {
  const app = await abrirPrograma(programa);
  try {
    const conversas = tamanho - DA_SEMENTE;
    await app.servico.controle("POST", "acumulo", { conversas, mensagens: conversas * POR_CONVERSA });
    const cru = await lerComoONode(app.servico);

    await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code");
    await app.js(SONDA);
    // The approval reaches the program through its next poll: that poll is held, the phone approves, and the
    // poll goes on at once, so the clock starts at the approval and not up to one poll interval before it.
    await app.servico.controle("POST", "regras", { acao: "segurar", caminho: "/v1/auth/qr/poll", vezes: null });
    const jaVistos = (await app.servico.pedidos()).length;
    await ate(async () => (await app.servico.pedidos()).slice(jaVistos).some((p) => p.caminho === "/v1/auth/qr/poll"),
      20_000, "uma consulta do QR retida");
    const a = performance.now();
    const naPagina = await app.js("return performance.now();");
    const t0 = performance.now();
    const t0Relogio = Date.now();
    const deslocamento = naPagina - (a + t0) / 2; // page clock minus Node clock
    await app.servico.controle("POST", "pareamentos/aprovar", {});
    await app.servico.controle("DELETE", "regras");

    const ultimaNaPagina = await ate(async () => (await app.js("return window.cursores;")).find(([, c]) => c === cru.cursor)?.[0],
      PRAZO_MS, "a última página no banco");
    const ultima = ultimaNaPagina - deslocamento - t0;

    // The list is on screen once its drawn rows stop changing: 5 s without a change.
    let desenhos = [];
    const fim = Date.now() + 120_000;
    for (;;) {
      await pausa(1000);
      desenhos = await app.js("return window.listaDesenhada;");
      const ultimo = desenhos.at(-1)?.[0] ?? -Infinity;
      if (naPagina + (performance.now() - t0) - ultimo > 5000 || Date.now() > fim) break;
    }
    const [tLista, linhas] = desenhos.at(-1) ?? [NaN, 0];
    if (!(linhas > 0)) throw new Error("a lista não mostrou linhas");
    const lista = tLista - deslocamento - t0;

    let lacunas = "";
    if (process.env.DETALHE) {
      const syncs = (await app.servico.pedidos()).filter((p) => p.caminho === "/v1/sync" && Date.parse(p.em) >= t0Relogio);
      lacunas = ` [${syncs.length} pedidos de sync, desde a aprovação (ms) e cursor: ` +
        syncs.map((p) => `${Date.parse(p.em) - t0Relogio} ${p.query.cursor ?? "-"}`).join(", ") + "]";
    }
    return { cru: cru.ms, paginas: cru.paginas, ultima, lista, lacunas };
  } finally {
    await app.fechar();
  }
}

const lista = programas();
const figuras = {};
for (const tamanho of TAMANHOS) {
  for (const p of lista) figuras[`${p.nome}:${tamanho}`] = [];
  const rodadas = Math.max(RODADAS, RODADAS_ANTES);
  for (let i = 0; i < rodadas; i++) {
    for (const p of lista) {
      if (i >= (p.nome === "antes" ? RODADAS_ANTES : RODADAS)) continue;
      const f = await umaRodada(p, tamanho);
      figuras[`${p.nome}:${tamanho}`].push(f);
      console.error(`${tamanho} conversas, rodada ${i + 1} ${p.nome}: Node sozinho ${f.cru.toFixed(0)} ms (${f.paginas} páginas), ` +
        `última página ${f.ultima.toFixed(0)} ms, lista na tela ${f.lista.toFixed(0)} ms${f.lacunas}`);
    }
  }
}

console.log(`primeira entrada, da aprovação à última página e à lista na tela; ${POR_CONVERSA} mensagens por conversa; ` +
  `medianas (máquina compartilhada e carregada)`);
console.log("programa | conversas | páginas | Node sozinho (ms) | última página (ms) | razão | lista na tela (ms) | razão");
for (const tamanho of TAMANHOS) {
  for (const p of lista) {
    const fs_ = figuras[`${p.nome}:${tamanho}`];
    if (!fs_.length) continue;
    const cru = mediana(fs_.map((f) => f.cru)), ultima = mediana(fs_.map((f) => f.ultima)), tela = mediana(fs_.map((f) => f.lista));
    // Each run's own ratio, then their median: a run's baseline was measured beside it.
    const r1 = mediana(fs_.map((f) => f.ultima / f.cru)), r2 = mediana(fs_.map((f) => f.lista / f.cru));
    console.log([p.nome, tamanho, fs_[0].paginas, cru.toFixed(0), ultima.toFixed(0), r1.toFixed(2) + "x", tela.toFixed(0),
      r2.toFixed(2) + "x"].join(" | "));
  }
}
console.log("meta: última página <= 3x o Node sozinho mais os 4 s de cada seguimento, em todo tamanho; linear no acúmulo");
