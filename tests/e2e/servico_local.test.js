// The page's service client running in the real application against the local service: REST calls through the
// shell's HTTP fetch bridge with their headers, the token refresh, a time-out that cancels a held request, a URL
// the bridge refuses, and the session kept in the real keyring across a restart.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { modulosDaPagina } from "./lib/pagina.js";

const impressao = (t) => createHash("sha256").update(t).digest("hex").slice(0, 16);

let ambiente, app, servico, modulos;
async function abrir() {
  app = await abrirApp({ ambiente });
  await app.executar(modulos + "\nreturn true;");
}
before(async () => {
  servico = await iniciarServicoLocal();
  [ambiente, modulos] = await Promise.all([iniciarAmbiente(), modulosDaPagina(servico.origem)]);
  await abrir();
});
after(async () => {
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

// Runs `corpo` (an async function body over `q`, the page's modules) in the page; failures come back as
// {falha: {name, code, status, message}}.
const naPagina = (corpo, args = []) =>
  app.executarAssincrono(
    `const pronto = arguments[arguments.length - 1];
     const q = window.quorlaTeste;
     (async (...args) => { ${corpo} })(...Array.from(arguments).slice(0, -1)).then(
       (v) => pronto({ ok: v === undefined ? null : v }),
       (e) => pronto({ falha: { name: e && e.name, code: e && e.code, status: e && e.status, message: e && e.message !== undefined ? e.message : String(e) } }));`,
    args,
  );

const entrar = async (c = {}) => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e", ...c });
  const r = await naPagina("q.definirIdDoAparelho('e2e'); await q.gravarSessao(args[0]);", [auth]);
  assert.deepEqual(r, { ok: null });
  await servico.controle("DELETE", "pedidos");
  return auth;
};

test("REST calls go through the fetch bridge with the page's headers and bodies", async () => {
  const auth = await entrar();
  const r = await naPagina(`
    const eu = await q.servico.eu();
    const traducao = await q.servico.traducao.traduzir("olá, ação", "en");
    const rascunho = await q.servico.conversas.rascunho("cnv-ana", "quase");
    return { eu: eu.name, traducao, rascunho: rascunho === undefined };
  `);
  assert.deepEqual(r, { ok: { eu: "Você Demo", traducao: { text: "[en] olá, ação", from: "pt", to: "en" }, rascunho: true } });
  const [get, post, put] = await servico.pedidos();
  assert.deepEqual(get.cabecalhos, {
    accept: "application/json", contentType: null, autorizacao: "Bearer #" + impressao(auth.accessToken),
  });
  assert.equal(get.corpo, null);
  assert.equal(post.cabecalhos.contentType, "application/json");
  assert.deepEqual(post.corpo, { text: "olá, ação", to: "en" });
  assert.deepEqual([put.metodo, put.caminho, put.status], ["PUT", "/v1/conversations/cnv-ana/draft", 204]);

  const recusa = await naPagina(`return await q.servico.conversas.obter("cnv-que-nao-existe");`);
  assert.deepEqual(recusa.falha, { name: "ApiError", code: "NOT_FOUND", status: 404, message: "Conversa não encontrada" });
});

test("a due token is refreshed once for three calls, through the bridge", async () => {
  const auth = await entrar({ vidaSegundos: 30 });
  const r = await naPagina(`
    await Promise.all([q.servico.eu(), q.servico.pastas(), q.servico.figurinhas()]);
    return q.sessaoAtual().accessToken !== args[0];
  `, [auth.accessToken]);
  assert.deepEqual(r, { ok: true });
  const lista = await servico.pedidos();
  const renovacoes = lista.filter((p) => p.caminho === "/v1/auth/refresh");
  assert.equal(renovacoes.length, 1);
  assert.deepEqual(renovacoes[0].corpo, { refreshToken: "#" + impressao(auth.refreshToken), deviceId: "e2e" });
  assert.deepEqual(lista.filter((p) => p.caminho !== "/v1/auth/refresh").map((p) => p.status), [200, 200, 200]);
});

test("a time-out cancels a request that the service holds open", async () => {
  await entrar();
  await servico.controle("POST", "regras", { acao: "segurar", caminho: "/v1/folders" });
  const inicio = Date.now();
  const r = await naPagina(`return await q.requisicao.get("/v1/folders", undefined, { timeoutMs: 300 });`);
  assert.equal(r.falha?.code, "TIMEOUT", JSON.stringify(r));
  assert.ok(Date.now() - inicio < 5000);
  let pedido;
  while (Date.now() - inicio < 8000) {
    pedido = (await servico.pedidos()).find((p) => p.caminho === "/v1/folders");
    if (pedido?.cancelado) break;
    await new Promise((x) => setTimeout(x, 50));
  }
  assert.equal(pedido?.cancelado, true, "the service never saw the request go away");
  await servico.controle("DELETE", "regras");
});

test("plain HTTP on another host is refused by the bridge and fails as NETWORK", async () => {
  const r = await naPagina(`return await q.enviarPedido("GET", "http://servico.example.invalid/v1/me", undefined, null);`);
  assert.deepEqual(r.falha, { name: "ApiError", code: "NETWORK", status: 0, message: "Sem conexão com o servidor" });
});

test("the session is written to the real keyring and read back after a restart", async () => {
  const auth = await entrar();
  await app.fechar();
  await abrir();
  const lida = await naPagina("return await q.lerSessao();");
  assert.deepEqual(lida, {
    ok: {
      userId: auth.user.id, sessionId: auth.sessionId, accessToken: auth.accessToken,
      accessTokenExpiresAt: auth.accessTokenExpiresAt, refreshToken: auth.refreshToken,
    },
  });
  assert.deepEqual(await naPagina("await q.esquecerSessao(); return await q.lerSessao();"), { ok: null });
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "sessao" }), { ok: null });
});
