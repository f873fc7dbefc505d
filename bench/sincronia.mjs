// Sync of a large backlog in the real window: 20,000 waiting messages in 500 conversations, seeded through the
// local service's control API, brought by the program's start-up sync. Beside it, in the same run, Node reading
// the same pages (the raw fetch) and, when QUORLA_ANTES names an earlier test build, that build on the same
// backlog. Prints medians of the runs:
//   list complete: every conversation of the backlog stored with its newest message (what the list shows);
//   last page:     the cursor of the backlog's last page stored;
//   timer late:    how late a 50 ms timer of the page fires while the sync runs (p95 of the run).
// Run: node bench/sincronia.mjs [runs] (after scripts/construir testes). An earlier build may only know its
// compiled-in service origin: QUORLA_ANTES_ORIGEM gives it (default http://localhost:4477), and the local service
// then listens there; QUORLA_ANTES_COM_ORIGEM=1 says that the earlier build takes the option naming the origin.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { executavel, iniciarAmbiente } from "../tests/e2e/lib/ambiente.js";
import { iniciarServicoLocal } from "../tests/e2e/lib/servico_local.js";
import { SessaoWebDriver } from "../tests/e2e/lib/webdriver.js";

const CONVERSAS = 500;
const MENSAGENS = 20_000;
const RODADAS = Number(process.argv[2] ?? 3);
// [name, executable, whether it takes the test build's option naming the service's origin]
const builds = [["agora", executavel, true]];
const antesComOrigem = process.env.QUORLA_ANTES_COM_ORIGEM === "1";
if (process.env.QUORLA_ANTES) builds.unshift(["antes", process.env.QUORLA_ANTES, antesComOrigem]);

const portaFixa = process.env.QUORLA_ANTES && !antesComOrigem ? new URL(process.env.QUORLA_ANTES_ORIGEM ?? "http://localhost:4477").port : "0";
const servico = await iniciarServicoLocal(["--porta", portaFixa]);
const esperar = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function ate(f, ms, oQue) {
  const fim = Date.now() + ms;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > fim) throw new Error(`${oQue}: não aconteceu em ${ms} ms`);
    await esperar(20);
  }
}

// Node reading every page of the backlog, as the program asks for them.
async function lerComoONode(token) {
  const t0 = performance.now();
  let cursor = null;
  for (;;) {
    const r = await fetch(`${servico.origem}/v1/sync?${cursor ? `cursor=${cursor}&` : ""}limit=500`, {
      headers: { Accept: "application/json", Authorization: "Bearer " + token },
    });
    const p = JSON.parse(await r.text());
    cursor = p.cursor;
    if (!p.hasMore) return { ms: performance.now() - t0, cursor };
  }
}

// The account's store, read beside the running program (its writes are in WAL mode).
function lerLoja(arquivo, ultimas) {
  const sql = `SELECT (SELECT count(*) FROM messages WHERE id IN (${ultimas.join(",")})), ` +
    `(SELECT value FROM sync_state WHERE key = 'cursor');`;
  try {
    const [n, cursor] = execFileSync("sqlite3", ["-cmd", ".timeout 2000", "-separator", "|", arquivo, sql], { encoding: "utf8" })
      .trim().split("|");
    return { completas: Number(n), cursor };
  } catch {
    return { completas: 0, cursor: null }; // not created yet
  }
}

// Chained 50 ms timers in the page, each noting how late it fired.
const SONDA = `
  window.atrasosDoRelogio = [];
  let previsto = performance.now() + 50;
  const tique = () => {
    const agora = performance.now();
    window.atrasosDoRelogio.push([agora, agora - previsto]);
    previsto = agora + 50;
    setTimeout(tique, 50);
  };
  setTimeout(tique, 50);
  return true;`;

const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)] ?? NaN;
const mediana = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

async function umaRodada(binario, daOrigem) {
  await servico.controle("POST", "reiniciar");
  const { ultimas } = await servico.controle("POST", "acumulo", { conversas: CONVERSAS, mensagens: MENSAGENS });
  const ids = Object.values(ultimas);
  const leitor = await servico.controle("POST", "sessoes", { deviceId: "bench-node" });
  const cru = await lerComoONode(leitor.accessToken);

  const amb = await iniciarAmbiente({ servico });
  const sessao = await SessaoWebDriver.abrir(amb.portaDoDriver, binario, ["--automacao", ...(daOrigem ? amb.argumentosDoServico : [])]);
  try {
    await sessao.definirTempos(120_000);
    const carregada = () => sessao.executar("return document.readyState === 'complete' && !!window.webkit;");
    // The first document's start-up has read the vault and shown the login screen before the session is
    // written: one still reading it would find the session and sync beside the reloaded document (a document
    // navigated away from keeps running what its awaited calls resume).
    await ate(() => sessao.executar("return !!document.querySelector('.entrar');"), 20_000, "a tela de entrada");
    const auth = await servico.controle("POST", "sessoes", { deviceId: "bench-app" });
    const { user, ...resto } = auth;
    await sessao.executarAssincrono(
      `const [v, pronto] = arguments;
       window.webkit.messageHandlers.quorla.postMessage("cofre_gravar\\n" + JSON.stringify({ nome: "sessao", valor: v }))
         .then(() => pronto(true), (e) => pronto(String(e)));`,
      [JSON.stringify({ userId: user.id, ...resto })],
    );
    // The first page waits until the page's timer probe runs; the clock starts when it is let go.
    await servico.controle("POST", "regras", { acao: "segurar", caminho: "/v1/sync" });
    await sessao.executar("setTimeout(() => location.reload(), 0); return true;");
    await esperar(200);
    await ate(carregada, 20_000, "a página recarregada");
    await sessao.executar(SONDA);
    await ate(async () => (await servico.pedidos()).some((p) => p.caminho === "/v1/sync"), 20_000, "o primeiro pedido de sync");
    await esperar(300); // the probe's idle baseline
    const t0 = performance.now();
    const soltoNaPagina = await sessao.executar("return performance.now();");
    await servico.controle("DELETE", "regras");

    const arquivo = path.join(amb.casa, ".local/share/app.quorla.desktop", `chat-${user.id}.db`);
    let lista = null, ultima = null;
    await ate(() => {
      const l = lerLoja(arquivo, ids);
      const agora = performance.now() - t0;
      if (lista === null && l.completas === ids.length) lista = agora;
      if (ultima === null && l.cursor === cru.cursor) ultima = agora;
      return lista !== null && ultima !== null;
    }, Number(process.env.PRAZO_MS ?? 180_000), "a fila inteira no banco").catch(async (e) => {
      const syncs = (await servico.pedidos()).filter((p) => p.caminho === "/v1/sync").length;
      throw new Error(`${e.message} (${JSON.stringify(lerLoja(arquivo, ids)).slice(0, 200)}; ${syncs} pedidos de sync)`);
    });
    const fimNaPagina = soltoNaPagina + ultima;
    const atrasos = (await sessao.executar("return window.atrasosDoRelogio;"))
      .filter(([t]) => t >= soltoNaPagina && t <= fimNaPagina).map(([, a]) => a);
    return { cru: cru.ms, lista, ultima, atraso: p95(atrasos) };
  } finally {
    await sessao.fechar();
    // An earlier build may write GLib warnings at exit, which the test desktop reports as a failure.
    await amb.parar().catch((e) => console.log(`(${e.message.split("\n")[0]})`));
  }
}

try {
  const figuras = Object.fromEntries(builds.map(([nome]) => [nome, []]));
  for (let i = 0; i < RODADAS; i++) {
    for (const [nome, binario, daOrigem] of builds) {
      const f = await umaRodada(binario, daOrigem);
      figuras[nome].push(f);
      console.log(`rodada ${i + 1} ${nome}: leitura do Node ${f.cru.toFixed(0)} ms, lista completa ${f.lista.toFixed(0)} ms, ` +
        `última página ${f.ultima.toFixed(0)} ms, relógio de 50 ms atrasado ${f.atraso.toFixed(0)} ms (p95)`);
    }
  }
  console.log(`sincronia de ${MENSAGENS} mensagens em ${CONVERSAS} conversas, medianas de ${RODADAS} rodadas (máquina compartilhada):`);
  for (const [nome] of builds) {
    const fs_ = figuras[nome];
    const cru = mediana(fs_.map((f) => f.cru)), lista = mediana(fs_.map((f) => f.lista));
    const ultima = mediana(fs_.map((f) => f.ultima)), atraso = mediana(fs_.map((f) => f.atraso));
    console.log(`  ${nome}: leitura do Node ${cru.toFixed(0)} ms; lista completa ${lista.toFixed(0)} ms (${(lista / cru).toFixed(1)}x, meta <= 2x); ` +
      `última página ${ultima.toFixed(0)} ms (${(ultima / cru).toFixed(1)}x, meta <= 3x mais os 4 s do seguimento); ` +
      `relógio atrasado ${atraso.toFixed(0)} ms no p95 (meta <= 50 ms)`);
  }
} finally {
  await servico.parar();
}
