// Every message arrives and every message leaves, in the real application against the local service: a catch-up
// pass that fails once is tried again by itself; a view-once photo and the text typed after it both go out, in
// order, the sender's file kept until the acknowledgement; an outbox entry that can never be sent ends as failed
// without holding back the messages behind it; a sign-out forced by a refused refresh says how many unsent
// messages it erased. Each test prints how long the program took to converge after the fault ended.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";
import { png } from "./lib/imagens.js";

let servico, app;
before(async () => {
  servico = await iniciarServicoLocal();
  app = await abrirApp({ servico });
  await entrar();
});
after(async () => {
  await app?.fechar();
  await servico?.parar();
});

// A script's answer; the driver hands back its whole reply for a null, so scripts answer false for "nothing".
const js = (corpo, args = []) => app.executar(corpo, args);
const comando = async (nome, args = {}) => {
  const r = await app.chamar(nome, args);
  if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
  return r.ok;
};
const esperar = (ms) => new Promise((ok) => setTimeout(ok, ms));
const regra = (r) => servico.controle("POST", "regras", r);
const soltarRegras = () => servico.controle("DELETE", "regras");

async function entrar() {
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return !!document.querySelector('.principal');"), 40_000, "a janela principal");
}

// Connected, no pass running, and no sync request for the last 5 s: the first pass and its follow-ups are over,
// so a rule set now meets the request the test causes.
async function sossegar() {
  await ate(async () => {
    const calmo = await js("const c = document.querySelector('.chip-conexao'); return !!c && c.classList.contains('conectado') && !c.querySelector('.chip-rotulo');");
    if (!calmo || (await servico.controle("GET", "estado")).conectados < 1) return false;
    const syncs = (await servico.pedidos()).filter((p) => p.caminho === "/v1/sync");
    const ultimo = syncs.length ? Date.parse(syncs[syncs.length - 1].em) : 0;
    return Date.now() - ultimo > 5000;
  }, 60_000, "o canal conectado e a sincronia parada");
}

const linhaDe = (titulo) =>
  js(
    `const l = [...document.querySelectorAll('.lista-rolagem .linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === arguments[0]);
     return l ? { previa: l.querySelector('.linha-previa')?.textContent ?? null, contador: l.querySelector('.linha-contador')?.textContent ?? null } : false;`,
    [titulo],
  );

async function abrirConversa(titulo) {
  await ate(() => linhaDe(titulo), 20_000, `${titulo} na lista`);
  await js(
    "[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === arguments[0]).click(); return true;",
    [titulo],
  );
  await ate(() => js("return document.querySelector('.conversa-topo .topo-titulo')?.textContent === arguments[0];", [titulo]), 10_000, `a conversa ${titulo}`);
}

// A photo dropped on the open conversation, as a file manager drops one; then the preview dialog sends it.
async function mandarFoto(nome, { umaVez = false } = {}) {
  await js(
    `const bin = atob(arguments[1]);
     const bytes = new Uint8Array(bin.length);
     for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
     const dt = new DataTransfer();
     dt.items.add(new File([bytes], arguments[0], { type: "image/png" }));
     document.querySelector('.conversa-topo').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
     return true;`,
    [nome, png(4, 3).toString("base64")],
  );
  await ate(() => js("return !!document.querySelector('.previa-rodape .botao:not([disabled])');"), 15_000, "a prévia do envio");
  if (umaVez) {
    await js("[...document.querySelectorAll('.previa-chip')].find((b) => b.textContent === 'Visualização única').click(); return true;");
    await ate(() => js("return document.querySelector('.previa-chip.ligado')?.textContent === 'Visualização única';"), 5000, "a visualização única ligada");
  }
  await js("document.querySelector('.previa-rodape .botao').click(); return true;");
  await ate(async () => !(await js("return !!document.querySelector('.previa-rodape');")), 10_000, "a prévia fechada");
}

const escrever = (texto) => app.digitar(".compositor-texto", texto + "\uE007");

// The service's own copy of the conversation, read with a session of its own: oldest first.
async function noServico(conversa) {
  const { accessToken } = await servico.controle("POST", "sessoes", { deviceId: "leitor-do-teste" });
  const r = await fetch(`${servico.origem}/v1/conversations/${conversa}/messages?limit=100`, {
    headers: { Accept: "application/json", Authorization: `Bearer ${accessToken}` },
  });
  assert.equal(r.status, 200);
  return (await r.json()).messages.sort((a, b) => a.id - b.id);
}

// The outbox's entries that were not there at `antes` (a set of keys), oldest first: a test looks only at its own.
const chavesPendentes = async () => new Set((await comando("pendentes")).map((m) => m.key));
const pendentesDesde = async (antes) => (await comando("pendentes")).filter((m) => !antes.has(m.key));

const guardadas = (conversa) => comando("mensagens", { conversa, antesDe: null, limite: 200 });
const arquivoLocal = async (id) =>
  (await comando("midia_locais", { pedidos: [{ id, url: null, thumbnailUrl: null, mimeType: "image/png" }] }))[id]?.arquivo ?? null;

test("a catch-up pass that fails once is tried again: the message missed while the channel was down is stored and shown", async (t) => {
  await sossegar();
  const { ultimas } = await servico.controle("POST", "acumulo", { conversas: 1, mensagens: 1 });
  await regra({ acao: "falhar", caminho: "/v1/sync", metodo: "GET", status: 500, code: "INTERNAL" });
  await servico.controle("DELETE", "pedidos");
  await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });

  // The reconnect's catch-up meets the 500; from then on the service is healthy and sends no event.
  await ate(async () => (await servico.pedidos()).some((p) => p.caminho === "/v1/sync" && p.status === 500), 30_000, "o sync que falhou");
  const fimDaFalha = Date.now();
  await ate(async () => (await linhaDe("Contato 0"))?.previa === "Mensagem 0 da fila", 15_000, "a mensagem perdida na lista");
  t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois da falha`);

  const doAcumulo = await guardadas("cnv-acumulo-0");
  assert.deepEqual(doAcumulo.map((m) => [m.id, m.content]), [[ultimas["cnv-acumulo-0"], "Mensagem 0 da fila"]]);
  assert.equal((await linhaDe("Contato 0")).contador, "1");
});

test("a view-once photo and the text after it both go out, in order; the sender's file stays until the acknowledgement", async (t) => {
  await abrirConversa("Ana Souza");
  await sossegar();
  const antes = await chavesPendentes();
  await regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
  await mandarFoto("uma-vez.png", { umaVez: true });
  await escrever("Depois da foto única");

  // While the upload waits, the conversation draws the pending photo and looks up its local copies.
  const [foto, texto] = await ate(async () => {
    const p = await pendentesDesde(antes);
    return p.length === 2 && p;
  }, 10_000, "as duas mensagens pendentes");
  assert.deepEqual([foto.type, foto.viewOnce, texto.content], ["IMAGE", true, "Depois da foto única"]);
  const localId = foto.envio.arquivos[0].localId;
  await ate(() => js("return document.querySelectorAll('.mensagens .linha.minha').length > 0;"), 10_000, "a bolha pendente");
  await esperar(1000);
  const guardadoNaEspera = await arquivoLocal(localId);

  await soltarRegras();
  const fimDaFalha = Date.now();
  await ate(async () => (await pendentesDesde(antes)).length === 0, 20_000, "as duas enviadas");
  t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois de soltar o envio`);
  assert.ok(guardadoNaEspera, "the pending view-once file was kept in the cache until it was sent");

  const minhas = (await noServico("cnv-ana")).filter((m) => m.clientMessageId === foto.clientMessageId || m.clientMessageId === texto.clientMessageId);
  assert.deepEqual(minhas.map((m) => [m.clientMessageId, m.type, m.viewOnce === true]), [
    [foto.clientMessageId, "IMAGE", true],
    [texto.clientMessageId, "TEXT", false],
  ]);
  // Acknowledged: the sender keeps no copy of a view-once medium.
  assert.equal(await arquivoLocal(localId), null);
});

// An entry that can never be sent: its file gone from the cache, or its upload refused by the service.
const impossiveis = [
  {
    caso: "its file gone from the cache",
    async antes() {
      await regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
    },
    async depois(foto) {
      await comando("midia_apagar", { ids: [foto.envio.arquivos[0].localId] });
      await soltarRegras();
    },
  },
  {
    caso: "its upload refused",
    async antes() {
      await regra({ acao: "falhar", caminho: "/envio/*", metodo: "PUT", status: 413, vezes: null });
    },
    async depois() {},
  },
];

for (const { caso, antes, depois } of impossiveis) {
  test(`an outbox entry that can never be sent (${caso}) ends as failed and does not hold the text behind it`, async (t) => {
    await abrirConversa("Ana Souza");
    await sossegar();
    const jaPendentes = await chavesPendentes();
    await antes();
    await mandarFoto("sem-volta.png");
    const atras = `Atrás da foto: ${caso}`;
    await escrever(atras);
    const [foto] = await ate(async () => {
      const p = await pendentesDesde(jaPendentes);
      return p.length === 2 && p;
    }, 10_000, "as duas mensagens pendentes");
    await depois(foto);
    const fimDaFalha = Date.now();

    const falha = await ate(
      () => js("return document.querySelector('.mensagens .linha.minha .falha-acoes')?.textContent ?? false;"),
      20_000,
      "a foto marcada como não enviada",
    );
    assert.equal(falha, "Não foi enviada.Tentar de novoDescartar");
    const enviada = await ate(async () => (await guardadas("cnv-ana")).find((m) => m.content === atras && m.id != null), 20_000, "o texto enviado");
    t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois da falha`);
    assert.equal((await noServico("cnv-ana")).filter((m) => m.clientMessageId === enviada.clientMessageId).length, 1);
    assert.deepEqual((await pendentesDesde(jaPendentes)).map((m) => [m.clientMessageId, m.localStatus]), [[foto.clientMessageId, "FAILED"]]);

    // "Descartar" takes it away, with its file.
    await soltarRegras();
    await js("[...document.querySelectorAll('.mensagens .linha.minha .falha-acoes button:last-child')].pop().click(); return true;");
    await ate(async () => (await pendentesDesde(jaPendentes)).length === 0, 10_000, "a foto descartada");
    await ate(async () => !(await js("return !!document.querySelector('.falha-acoes');")), 10_000, "a faixa de falha fora da tela");
  });
}

// A session the service forgets while texts wait: the channel is refused and sends get no answer, then a
// handshake refused for the token meets a refresh refused too, and the computer signs out.
for (const [n, aviso] of [
  [1, "Sua sessão terminou. Entre de novo. 1 mensagem não enviada foi descartada."],
  [2, "Sua sessão terminou. Entre de novo. 2 mensagens não enviadas foram descartadas."],
]) {
  test(`a refused refresh with ${n} unsent text(s) says so on the login screen`, async () => {
    if (!(await js("return !!document.querySelector('.principal');"))) await entrar();
    await abrirConversa("Ana Souza");
    await sossegar();
    const jaPendentes = await chavesPendentes();
    await servico.controle("POST", "canal/recusar", { mensagem: "FORA_DO_AR", vezes: 1000 });
    await regra({ acao: "segurar", caminho: "/v1/conversations/cnv-ana/messages", metodo: "POST", vezes: null });
    await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });
    await ate(async () => (await servico.controle("GET", "estado")).conectados === 0, 10_000, "o canal caído");
    for (let i = 1; i <= n; i++) await escrever(`Não vai sair ${i}`);
    try {
      await ate(async () => (await pendentesDesde(jaPendentes)).length === n, 10_000, "os textos pendentes");
      await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 401, code: "UNAUTHENTICATED", vezes: null });
      await servico.controle("POST", "config", { recusasDoCanal: [{ mensagem: "UNAUTHENTICATED", vezes: 1 }] });
      const texto = await ate(() => js("return document.querySelector('.entrar-aviso span')?.textContent ?? false;"), 30_000, "o aviso na tela de entrada");
      assert.equal(texto, aviso);
    } finally {
      // The held sends are let go only once this program is closed; the next test signs in afresh.
      await app.fechar().catch(() => {});
      await servico.controle("POST", "config", { recusasDoCanal: [] });
      await soltarRegras();
      app = await abrirApp({ servico });
    }
  });
}
