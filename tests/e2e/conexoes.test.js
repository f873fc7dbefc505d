// Connections that die as networks and laptops make them die, between the real program and the local service
// through the fault proxy: every open connection falls silent while messages arrive; the whole program is
// stopped for a minute (as a laptop sleeps) while messages arrive; 200 sends and 500 receptions go through
// seeded random faults. Each scenario reports what was lost, duplicated, out of order or stuck, and how long
// after the fault everything agreed.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { abrirApp } from "./lib/app.js";
import { executavel } from "./lib/ambiente.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { iniciarProxyDeFalhas } from "./lib/proxy_de_falhas.js";
import { ate } from "./lib/esperar.js";

let proxy, servico, app, ficha;
before(async () => {
  proxy = await iniciarProxyDeFalhas();
  servico = await iniciarServicoLocal(["--origem-publica", proxy.origem]);
  proxy.apontar(servico.porta);
  // The program talks to the service only through the proxy; the test plays the phone and the others directly.
  app = await abrirApp({ servico: { ...servico, origem: proxy.origem } });
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return !!document.querySelector('.principal');"), 40_000, "a janela principal");
  await canalConectado();
  // A session of the test's own, to read what the service holds.
  ficha = (await servico.controle("POST", "sessoes", { usuario: "usr-demo" })).accessToken;
});
after(async () => {
  if (pausados.length) continuar();
  await app?.fechar();
  await servico?.parar();
  await proxy?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);
const estado = () => servico.controle("GET", "estado");
const canalConectado = () => ate(async () => (await estado()).conectados > 0, 30_000, "o canal conectado");
const chamar = async (nome, args) => {
  const r = await app.chamar(nome, args);
  if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
  return r.ok;
};

// Every message of a conversation in the program's store, oldest first.
async function guardadas(conversa) {
  const todas = [];
  let antesDe = null;
  for (let i = 0; i < 100; i++) {
    const pagina = await chamar("mensagens", { conversa, antesDe, limite: 500 });
    todas.unshift(...pagina);
    if (pagina.length < 500) break;
    antesDe = pagina[0].id;
  }
  return todas;
}

// Every message of a conversation at the service, oldest first.
async function noServico(conversa) {
  const todas = [];
  let antes = null;
  for (let i = 0; i < 100; i++) {
    const q = new URLSearchParams({ limit: "200", ...(antes ? { beforeId: String(antes) } : {}) });
    const r = await fetch(`${servico.origem}/v1/conversations/${conversa}/messages?${q}`, {
      headers: { Authorization: "Bearer " + ficha },
    });
    const { messages, hasMore } = await r.json();
    todas.unshift(...messages);
    if (!hasMore || !messages.length) break;
    antes = messages[0].id;
  }
  return todas;
}

// How the texts `esperados` (in order) show up among `textos`: missing, more than once, out of order.
function balanco(esperados, textos) {
  const vezes = new Map();
  for (const t of textos) vezes.set(t, (vezes.get(t) ?? 0) + 1);
  const perdidas = esperados.filter((t) => !vezes.has(t)).length;
  const duplicadas = esperados.filter((t) => vezes.get(t) > 1).length;
  const posicao = new Map(esperados.map((t, i) => [t, i]));
  const ordem = textos.filter((t) => posicao.has(t)).map((t) => posicao.get(t));
  let foraDeOrdem = 0;
  for (let i = 1; i < ordem.length; i++) if (ordem[i] < ordem[i - 1]) foraDeOrdem++;
  return { perdidas, duplicadas, foraDeOrdem };
}

const recebidas = async (conversa, esperados) =>
  balanco(esperados, (await guardadas(conversa)).map((m) => m.content));

// Waits until the store holds every text of `esperados` in `conversa`, up to `ms`; answers the seconds it took
// (null when it never did) and the balance at the end.
async function convergir(inicio, ms, agora) {
  const fim = inicio + ms;
  for (;;) {
    const b = await agora();
    const pronto = b.perdidas === 0 && !b.presas;
    if (pronto || Date.now() > fim) return { segundos: pronto ? (Date.now() - inicio) / 1000 : null, ...b };
    await new Promise((ok) => setTimeout(ok, 200));
  }
}

function relatar(t, cenario, r) {
  const linha = `${cenario}: perdidas ${r.perdidas}, duplicadas ${r.duplicadas}, fora de ordem ${r.foraDeOrdem}, ` +
    `presas ${r.presas ?? 0}, convergência ${r.segundos == null ? "nunca (no prazo)" : r.segundos.toFixed(1) + " s"}`;
  t.diagnostic(linha);
  if (process.env.QUORLA_RELATORIO) fs.appendFileSync(process.env.QUORLA_RELATORIO, linha + "\n");
}

const chegar = (n, prefixo) =>
  servico.controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: `${prefixo} ${n}` });

test("every open connection falls silent while messages arrive: all are stored soon after the channel's new connection", async (t) => {
  // Something just went over the pooled connections, as when the user was busy a moment before the network
  // changed: the service's own idle close cannot reach the program once the path is silent.
  await js("window.dispatchEvent(new Event('online')); return true;");
  await new Promise((ok) => setTimeout(ok, 1500));
  const antes = (await estado()).conexoesDoCanal;
  assert.ok(proxy.silenciarAbertas() > 0);
  const silencio = new Date().toISOString();
  const textos = [];
  for (let n = 1; n <= 30; n++) {
    textos.push(`Silêncio ${n}`);
    await chegar(n, "Silêncio");
  }
  // The channel notices the silence by its own pings; its new connection is where the wait starts.
  await ate(async () => (await estado()).conexoesDoCanal > antes, 90_000, "a nova conexão do canal");
  const novaConexao = new Date().toISOString();
  const r = await convergir(Date.now(), 45_000, () => recebidas("cnv-ana", textos));
  relatar(t, "silêncio", r);
  if (r.perdidas) {
    // What reached the service, to tell a catch-up that never left from one that waited on a dead connection.
    t.diagnostic(`silêncio em ${silencio}, nova conexão do canal em ${novaConexao}`);
    for (const p of await servico.pedidos()) {
      if (p.caminho === "/v1/sync") t.diagnostic(`${p.em} GET /v1/sync ${p.query.cursor ?? "-"} ${p.status ?? ""}${p.cancelado ? " cancelado" : ""}`);
    }
  }
  assert.deepEqual({ perdidas: r.perdidas, duplicadas: r.duplicadas, foraDeOrdem: r.foraDeOrdem }, { perdidas: 0, duplicadas: 0, foraDeOrdem: 0 });
  assert.ok(r.segundos <= 15, `tudo guardado em ${r.segundos} s da nova conexão`);
});

// The program and every process it started (the page's web and network processes), from /proc.
function arvoreDoPrograma() {
  const filhos = new Map();
  const nomes = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const pai = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!filhos.has(pai)) filhos.set(pai, []);
      filhos.get(pai).push(Number(d));
      nomes.set(Number(d), fs.readlinkSync(`/proc/${d}/exe`));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  const meus = [];
  const visitar = (pid, dentro) => {
    const eh = dentro || path.resolve(nomes.get(pid) ?? "") === path.resolve(executavel);
    if (eh) meus.push(pid);
    for (const f of filhos.get(pid) ?? []) visitar(f, eh);
  };
  visitar(process.pid, false);
  return meus;
}

const pausados = [];
function continuar() {
  for (const pid of pausados.splice(0)) {
    try {
      process.kill(pid, "SIGCONT");
    } catch {}
  }
}

test("the program stopped for a minute while messages arrive: all are stored soon after it goes on", async (t) => {
  await canalConectado();
  const pids = arvoreDoPrograma();
  assert.ok(pids.length >= 2, "o programa e os processos da página");
  for (const pid of pids) {
    process.kill(pid, "SIGSTOP");
    pausados.push(pid);
  }
  const inicio = Date.now();
  const textos = [];
  for (let n = 1; n <= 30; n++) {
    textos.push(`Pausa ${n}`);
    await chegar(n, "Pausa");
    await new Promise((ok) => setTimeout(ok, 1000));
  }
  await new Promise((ok) => setTimeout(ok, Math.max(0, inicio + 60_000 - Date.now())));
  continuar();
  const r = await convergir(Date.now(), 60_000, () => recebidas("cnv-ana", textos));
  relatar(t, "pausa de 60 s", r);
  assert.deepEqual({ perdidas: r.perdidas, duplicadas: r.duplicadas, foraDeOrdem: r.foraDeOrdem }, { perdidas: 0, duplicadas: 0, foraDeOrdem: 0 });
  assert.ok(r.segundos <= 20, `tudo guardado em ${r.segundos} s depois da pausa`);
});

test("200 sends and 500 receptions under seeded random faults: each once, in order, nothing left pending", async (t) => {
  await canalConectado();
  const abrirBruno = "const l = [...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Bruno Lima'); l?.click(); return !!l;";
  await ate(() => js(abrirBruno), 20_000, "a conversa do Bruno na lista");
  await ate(() => js("return !!document.querySelector('.compositor-texto');"), 15_000, "o compositor da conversa");
  proxy.falhasAleatorias(2026);
  const enviadas = [];
  const chegadas = [];
  let proxima = 1;
  for (let n = 1; n <= 200; n++) {
    enviadas.push(`Envio ${n}`);
    await app.digitar(".compositor-texto", `Envio ${n}\uE007`);
    // Two or three receptions between two sends: 500 over the 200 sends.
    for (const alvo = Math.round((n * 500) / 200); proxima <= alvo; proxima++) {
      chegadas.push(`Chegada ${proxima}`);
      await chegar(proxima, "Chegada");
    }
  }
  proxy.falhasAleatorias(null);
  let partes = null;
  const r = await convergir(Date.now(), 120_000, async () => {
    const noSrv = balanco(enviadas, (await noServico("cnv-bruno")).map((m) => m.content));
    const emCasa = balanco(enviadas, (await guardadas("cnv-bruno")).map((m) => m.content));
    const rec = await recebidas("cnv-ana", chegadas);
    const presas = (await chamar("pendentes", {})).length;
    partes = { noServico: noSrv, naLoja: emCasa, chegadas: rec };
    return {
      perdidas: noSrv.perdidas + emCasa.perdidas + rec.perdidas,
      duplicadas: noSrv.duplicadas + emCasa.duplicadas + rec.duplicadas,
      foraDeOrdem: noSrv.foraDeOrdem + emCasa.foraDeOrdem + rec.foraDeOrdem,
      presas,
    };
  });
  relatar(t, "falhas aleatórias (semente 2026)", r);
  t.diagnostic("envios no serviço, envios guardados, chegadas guardadas: " + JSON.stringify(partes));
  assert.deepEqual(
    { perdidas: r.perdidas, duplicadas: r.duplicadas, foraDeOrdem: r.foraDeOrdem, presas: r.presas },
    { perdidas: 0, duplicadas: 0, foraDeOrdem: 0, presas: 0 },
  );
  assert.ok(r.segundos != null, "tudo convergiu");
});
