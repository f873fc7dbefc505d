// The page's service calls through the real application: the shell's HTTP fetch bridge against the local service
// (headers, bodies, a time-out that cancels a held request) and the session kept in the real keyring.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";

const impressao = (t) => createHash("sha256").update(t).digest("hex").slice(0, 16);

let ambiente, app, servico;
before(async () => {
  servico = await iniciarServicoLocal();
  ambiente = await iniciarAmbiente();
  app = await abrirApp({ ambiente });
});
after(async () => {
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

// One exchange as the page makes it (see web/src/servico/PONTE_HTTP.md): start, send, read to the end; or,
// when `prazoMs` runs out first, cancel as the page's time-out does.
const TROCA = `
  const [pedido, prazoMs, pronto] = arguments;
  const m = (o) => window.webkit.messageHandlers.quorla_http.postMessage(JSON.stringify(o));
  const corpo = pedido.corpo === null ? null : btoa(unescape(encodeURIComponent(pedido.corpo)));
  (async () => {
    const { id } = await m({ op: "iniciar", metodo: pedido.metodo, url: pedido.url, cabecalhos: pedido.cabecalhos, corpo });
    let esgotou = false;
    const relogio = prazoMs === null ? null : setTimeout(() => { esgotou = true; m({ op: "cancelar", id }); }, prazoMs);
    let c;
    try { c = await m({ op: "enviar", id }); } catch (e) { return { erro: e.message, esgotou }; }
    clearTimeout(relogio);
    let texto = "";
    for (;;) {
      const p = await m({ op: "ler", id });
      if (p.pedaco) texto += decodeURIComponent(escape(atob(p.pedaco)));
      if (p.fim) break;
    }
    return { status: c.status, texto };
  })().then(pronto, (e) => pronto({ erro: e.message }));
`;
const troca = (pedido, prazoMs = null) =>
  app.executarAssincrono(TROCA, [{ metodo: "GET", corpo: null, cabecalhos: [], ...pedido }, prazoMs]);

const cabecalhosDaPagina = (token, comCorpo) => [
  ["Accept", "application/json"],
  ...(comCorpo ? [["Content-Type", "application/json"]] : []),
  ...(token ? [["Authorization", "Bearer " + token]] : []),
];

test("REST calls through the fetch bridge reach the service with the page's headers and bodies", async () => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e" });
  await servico.controle("DELETE", "pedidos");

  const eu = await troca({ url: servico.origem + "/v1/me", cabecalhos: cabecalhosDaPagina(auth.accessToken, false) });
  assert.equal(eu.status, 200, JSON.stringify(eu));
  assert.equal(JSON.parse(eu.texto).name, "Você Demo");

  const traducao = await troca({
    metodo: "POST",
    url: servico.origem + "/v1/translate",
    cabecalhos: cabecalhosDaPagina(auth.accessToken, true),
    corpo: JSON.stringify({ text: "olá, ação", to: "en" }),
  });
  assert.deepEqual(JSON.parse(traducao.texto), { text: "[en] olá, ação", from: "pt", to: "en" });

  const semToken = await troca({ url: servico.origem + "/v1/me", cabecalhos: cabecalhosDaPagina(null, false) });
  assert.equal(semToken.status, 401);
  assert.equal(JSON.parse(semToken.texto).error.code, "UNAUTHENTICATED");

  // Plain HTTP on any host other than loopback never leaves the application.
  const fora = await troca({ url: "http://servico.example.invalid/v1/me", cabecalhos: cabecalhosDaPagina(auth.accessToken) });
  assert.ok(fora.erro, JSON.stringify(fora));

  const [get, post, anonimo] = await servico.pedidos();
  assert.deepEqual(get.cabecalhos, {
    accept: "application/json", contentType: null, autorizacao: "Bearer #" + impressao(auth.accessToken),
  });
  assert.equal(get.corpo, null);
  assert.equal(post.cabecalhos.contentType, "application/json");
  assert.deepEqual(post.corpo, { text: "olá, ação", to: "en" });
  assert.equal(anonimo.cabecalhos.autorizacao, null);
});

test("a time-out cancels a request that the service holds open", async () => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e" });
  await servico.controle("DELETE", "pedidos");
  await servico.controle("POST", "regras", { acao: "segurar", caminho: "/v1/folders" });
  const r = await troca({ url: servico.origem + "/v1/folders", cabecalhos: cabecalhosDaPagina(auth.accessToken) }, 300);
  assert.equal(r.esgotou, true, JSON.stringify(r));
  const inicio = Date.now();
  let pedido;
  while (Date.now() - inicio < 5000) {
    pedido = (await servico.pedidos()).find((p) => p.caminho === "/v1/folders");
    if (pedido?.cancelado) break;
    await new Promise((x) => setTimeout(x, 50));
  }
  assert.equal(pedido?.cancelado, true, "the service never saw the request go away");
  await servico.controle("DELETE", "regras");
});

test("the session is written to the real keyring and read back after a restart", async () => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e" });
  const sessao = JSON.stringify({
    userId: auth.user.id, sessionId: auth.sessionId, accessToken: auth.accessToken,
    accessTokenExpiresAt: auth.accessTokenExpiresAt, refreshToken: auth.refreshToken,
  });
  assert.deepEqual(await app.chamar("cofre_gravar", { nome: "sessao", valor: sessao }), { ok: null });
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "sessao" }), { ok: sessao });

  await app.fechar();
  app = await abrirApp({ ambiente });
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "sessao" }), { ok: sessao });
  assert.deepEqual(await app.chamar("cofre_apagar", { nome: "sessao" }), { ok: null });
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "sessao" }), { ok: null });
});
