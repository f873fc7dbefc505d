// What the page relies on: the error envelope, paging of /v1/sync by cursor, the channel's handshake refusals,
// pairing through the control API and sealed history packages.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { gunzipSync } from "node:zlib";
import { randomBytes } from "node:crypto";
import { io } from "socket.io-client";
import { criarServico } from "../lib/app.js";
import { abrirHistorico } from "../lib/historico.js";

let s;
before(async () => (s = await criarServico({ porta: 0 })));
after(() => s.fechar());

async function pedir(metodo, caminho, { corpo, token, bruto } = {}) {
  const headers = { Accept: "application/json" };
  if (token) headers.Authorization = "Bearer " + token;
  if (corpo !== undefined || bruto !== undefined) headers["Content-Type"] = "application/json";
  const r = await fetch(s.origem + caminho, {
    method: metodo, headers, body: bruto ?? (corpo === undefined ? undefined : JSON.stringify(corpo)),
  });
  const texto = await r.text();
  return { status: r.status, json: texto ? JSON.parse(texto) : null };
}
const sessao = async (c = {}) => (await pedir("POST", "/_controle/sessoes", { corpo: c })).json;

test("refusals carry the error envelope", async () => {
  const { accessToken } = await sessao();
  const casos = [
    ["GET", "/v1/me", {}, 401, "UNAUTHENTICATED"],
    ["GET", "/v1/me", { token: "at-desconhecido" }, 401, "UNAUTHENTICATED"],
    ["GET", "/v1/nada", { token: accessToken }, 404, "NOT_FOUND"],
    ["DELETE", "/v1/me", { token: accessToken }, 405, "METHOD_NOT_ALLOWED"],
    ["POST", "/v1/translate", { token: accessToken, bruto: "{não é json" }, 400, "VALIDATION_ERROR"],
    ["GET", "/v1/conversations/cnv-inexistente", { token: accessToken }, 404, "NOT_FOUND"],
    ["POST", "/v1/auth/qr/poll", { corpo: { pairingId: "x", secret: "y" } }, 404, "NOT_FOUND"],
    ["POST", "/v1/auth/refresh", { corpo: { refreshToken: "rt-x", deviceId: "d" } }, 401, "INVALID_REFRESH_TOKEN"],
  ];
  for (const [metodo, caminho, opcoes, status, code] of casos) {
    const r = await pedir(metodo, caminho, opcoes);
    assert.equal(r.status, status, `${metodo} ${caminho}`);
    assert.equal(r.json.error.code, code, `${metodo} ${caminho}`);
    assert.equal(typeof r.json.error.message, "string");
    assert.deepEqual(typeof r.json.error.details, "object");
  }
  const expirada = await sessao({ vidaSegundos: -5 });
  assert.equal((await pedir("GET", "/v1/me", { token: expirada.accessToken })).json.error.code, "TOKEN_EXPIRED");
});

test("/v1/sync pages by cursor without losing or repeating anything", async () => {
  const { accessToken: token } = await sessao();
  const conversas = new Set(), mensagens = [];
  let cursor = null, paginas = 0, r;
  do {
    const q = (cursor ? `cursor=${cursor}&` : "") + "limit=4";
    r = (await pedir("GET", "/v1/sync?" + q, { token })).json;
    assert.ok(r.conversations.length + r.messages.length <= 4);
    r.conversations.forEach((c) => conversas.add(c.id));
    mensagens.push(...r.messages.map((m) => m.id));
    cursor = r.cursor;
    paginas++;
  } while (r.hasMore && paginas < 50);
  assert.equal(r.hasMore, false);
  assert.ok(paginas > 3);
  assert.equal(conversas.size, 5);
  assert.equal(new Set(mensagens).size, mensagens.length, "no message twice");
  assert.equal(mensagens.length, 14);

  // Nothing new: an empty page with the same cursor. A new message: just that one (and its conversation).
  const vazia = (await pedir("GET", `/v1/sync?cursor=${cursor}&limit=500`, { token })).json;
  assert.deepEqual([vazia.messages.length, vazia.conversations.length, vazia.hasMore], [0, 0, false]);
  assert.equal(vazia.cursor, cursor);
  const nova = (await pedir("POST", "/_controle/mensagens", {
    corpo: { conversationId: "cnv-ana", senderId: "usr-ana", content: "Chegou?" },
  })).json;
  const depois = (await pedir("GET", `/v1/sync?cursor=${cursor}&limit=500`, { token })).json;
  assert.deepEqual(depois.messages.map((m) => m.id), [nova.id]);

  assert.equal((await pedir("GET", "/v1/sync?cursor=lixo", { token })).json.error.code, "VALIDATION_ERROR");
});

test("the channel handshake refuses by message and accepts a valid token", async () => {
  const conectar = (auth) => new Promise((ok) => {
    const c = io(s.origem, { transports: ["websocket"], reconnection: false, auth });
    c.on("connect", () => ok({ c, erro: null }));
    c.on("connect_error", (e) => ok({ c, erro: e.message }));
  });
  const valida = await sessao();
  const expirada = await sessao({ vidaSegundos: -1 });
  const revogada = await sessao();
  await pedir("POST", "/_controle/sessoes/revogar", { corpo: { sessionId: revogada.sessionId } });
  for (const [auth, esperado] of [
    [{}, "UNAUTHENTICATED"], [{ token: "" }, "UNAUTHENTICATED"], [{ token: expirada.accessToken }, "TOKEN_EXPIRED"],
    [{ token: revogada.accessToken }, "SESSION_REVOKED"],
  ]) {
    const { c, erro } = await conectar(auth);
    c.close();
    assert.equal(erro, esperado);
  }
  await pedir("POST", "/_controle/canal/recusar", { corpo: { mensagem: "MANUTENCAO" } });
  const recusada = await conectar({ token: valida.accessToken });
  recusada.c.close();
  assert.equal(recusada.erro, "MANUTENCAO");

  const { c, erro } = await conectar({ token: valida.accessToken });
  assert.equal(erro, null);
  const ack = await c.timeout(2000).emitWithAck("message:send", {
    clientMessageId: "cli-1", conversationId: "cnv-ana", type: "TEXT", content: "oi", replyToMessageId: null,
  });
  assert.equal(ack.message.clientMessageId, "cli-1");
  const recusa = await c.timeout(2000).emitWithAck("message:send", {
    clientMessageId: "cli-2", conversationId: "cnv-de-outros", type: "TEXT", content: "oi",
  });
  assert.equal(recusa.error.code, "NOT_FOUND");
  const revogado = new Promise((ok) => c.on("session:revoked", ok));
  await pedir("POST", "/_controle/sessoes/revogar", { corpo: { sessionId: valida.sessionId } });
  assert.deepEqual(await revogado, { sessionId: valida.sessionId });
  c.close();
});

test("a pairing approved by the phone yields the session once; history is sealed with the QR key", async () => {
  const inicio = (await pedir("POST", "/v1/auth/qr/start", {
    corpo: { device: { deviceId: "aparelho-1", deviceName: "PC", platform: "desktop" } },
  })).json;
  const poll = () => pedir("POST", "/v1/auth/qr/poll", {
    corpo: { pairingId: inicio.pairingId, secret: inicio.secret, privacyPolicyVersion: "2026-10-04.2" },
  });
  assert.equal((await poll()).json.status, "PENDING");
  const chave = randomBytes(32).toString("base64url");
  await pedir("POST", "/_controle/pareamentos/aprovar", { corpo: { pairingId: inicio.pairingId, chave } });
  const aprovado = (await poll()).json;
  assert.equal(aprovado.status, "APPROVED");
  assert.equal(aprovado.auth.user.id, "usr-demo");
  assert.equal((await poll()).status, 404);

  const t = (await pedir("POST", "/_controle/historico", { corpo: { sessionId: aprovado.auth.sessionId } })).json;
  const lista = (await pedir("GET", "/v1/history", { token: aprovado.auth.accessToken })).json;
  assert.deepEqual(lista.transfers, [{ id: t.id, downloadUrl: t.downloadUrl }]);
  const pacote = Buffer.from(await (await fetch(t.downloadUrl)).arrayBuffer());
  assert.equal(pacote.subarray(0, 4).toString(), "QRH1");
  const doc = JSON.parse(gunzipSync(abrirHistorico(pacote, chave)).toString("utf8"));
  assert.equal(doc.v, 1);
  assert.equal(doc.app, "quorla");
  assert.equal(doc.userId, "usr-demo");
  assert.ok(doc.messages.every((m) => typeof m.key === "string" && Number.isInteger(m.id)));
  assert.throws(() => abrirHistorico(pacote, randomBytes(32).toString("base64url")));
  await pedir("POST", `/v1/history/${t.id}/done`, { token: aprovado.auth.accessToken, corpo: {} });
  assert.deepEqual((await pedir("GET", "/v1/history", { token: aprovado.auth.accessToken })).json.transfers, []);
});

test("seeded media have media ids: pictures are PNGs of their stated size, the document a well-formed PDF", async () => {
  const { accessToken: token } = await sessao();
  const { messages } = (await pedir("GET", "/v1/sync?limit=500", { token })).json;
  const anexos = messages.flatMap((m) => m.attachments ?? []);
  const { packs } = (await pedir("GET", "/v1/stickers", { token })).json;
  assert.deepEqual(anexos.map((a) => a.type).sort(), ["DOCUMENT", "IMAGE"]);
  const baixar = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());
  const tamanho = async (url) => {
    const b = await baixar(url);
    assert.equal(b.subarray(1, 4).toString(), "PNG", url);
    return [b.readUInt32BE(16), b.readUInt32BE(20)];
  };
  for (const a of anexos) {
    for (const id of [a.id, a.thumbnailUrl?.split("/").pop()].filter(Boolean)) assert.match(id, /^[-0-9A-Fa-f]{1,64}$/);
    if (a.type === "IMAGE") {
      assert.deepEqual(await tamanho(a.url), [a.width, a.height]);
      const [l, h] = await tamanho(a.thumbnailUrl);
      assert.ok(l > 1 && h > 1 && l < a.width);
      continue;
    }
    // Every cross-reference entry points at its object, and startxref at the table: readers rely on both.
    const pdf = await baixar(a.url);
    assert.equal([a.mimeType, a.fileSize, a.fileName.endsWith(".pdf")].join(), ["application/pdf", pdf.length, true].join());
    const texto = pdf.toString("latin1");
    assert.match(texto, /^%PDF-1\.\d\n[\s\S]*%%EOF\n$/);
    const inicioDaTabela = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(texto)[1]);
    assert.equal(texto.slice(inicioDaTabela, inicioDaTabela + 5), "xref\n");
    const entradas = [...texto.slice(inicioDaTabela).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    assert.ok(entradas.length >= 5);
    entradas.forEach((p, i) => assert.equal(texto.slice(p, p + `${i + 1} 0 obj`.length), `${i + 1} 0 obj`));
    assert.match(texto, /\(Relat\xf3rio de novembro\) Tj/);
  }
  for (const f of packs.flatMap((p) => p.stickers)) assert.deepEqual(await tamanho(f.url), [160, 160]);
});

test("held requests wait for release; failing rules answer as told", async () => {
  const { accessToken: token } = await sessao();
  await pedir("POST", "/_controle/regras", { corpo: { acao: "falhar", caminho: "/v1/me", status: 503 } });
  assert.deepEqual(await pedir("GET", "/v1/me", { token }), { status: 503, json: null });
  assert.equal((await pedir("GET", "/v1/me", { token })).status, 200, "a rule applies once by default");

  await pedir("POST", "/_controle/regras", { corpo: { acao: "segurar", caminho: "/v1/folders" } });
  let respondeu = false;
  const preso = pedir("GET", "/v1/folders", { token }).then((r) => ((respondeu = true), r));
  await new Promise((ok) => setTimeout(ok, 150));
  assert.equal(respondeu, false);
  await pedir("DELETE", "/_controle/regras");
  assert.equal((await preso).status, 200);
  const diario = (await pedir("GET", "/_controle/pedidos")).json.pedidos;
  assert.ok(diario.every((p) => !JSON.stringify(p).includes(token)), "no token kept in clear");
});

test("privacy rules use the upper-case modes and a save answers the rule as stored", async () => {
  const { accessToken: token } = await sessao();
  const antes = (await pedir("GET", "/v1/me/privacy", { token })).json;
  assert.equal(antes.rules.photo.mode, "EVERYONE");
  const salvo = await pedir("PUT", "/v1/me/privacy/groupAdd", { token, corpo: { mode: "CONTACTS", allowUserIds: [], denyUserIds: [] } });
  assert.equal(salvo.status, 200);
  assert.deepEqual(salvo.json, { mode: "CONTACTS", allow: [], deny: [] });
  assert.equal((await pedir("GET", "/v1/me/privacy", { token })).json.rules.groupAdd.mode, "CONTACTS");
  const errado = await pedir("PUT", "/v1/me/privacy/groupAdd", { token, corpo: { mode: "contacts" } });
  assert.equal(errado.json.error.code, "VALIDATION_ERROR");
});

test("a backlog from the control API waits for the sync, which brings all of it page by page", async () => {
  await pedir("POST", "/_controle/reiniciar");
  const { accessToken } = await sessao();
  const { ultimas } = (await pedir("POST", "/_controle/acumulo", { corpo: { conversas: 3, mensagens: 1001 } })).json;
  assert.deepEqual(Object.keys(ultimas), ["cnv-acumulo-0", "cnv-acumulo-1", "cnv-acumulo-2"]);
  const vistas = new Set();
  let cursor = null, paginas = 0;
  for (;;) {
    const r = await pedir("GET", `/v1/sync?limit=500${cursor ? "&cursor=" + cursor : ""}`, { token: accessToken });
    for (const m of r.json.messages) vistas.add(m.id);
    cursor = r.json.cursor;
    paginas += 1;
    if (!r.json.hasMore) break;
  }
  assert.equal(paginas, 3);
  assert.equal([...vistas].filter((id) => id > 1014).length, 1001);
  assert.ok(Object.values(ultimas).every((id) => vistas.has(id)));
  assert.deepEqual((await pedir("POST", "/_controle/acumulo", { corpo: { conversas: 0, mensagens: 1 } })).status, 400);
});


test("the update on offer: latest.json answers the manifest set through the control API and the bundle its bytes", async () => {
  assert.equal((await pedir("GET", "/atualizacoes/latest.json")).json.version, "0.0.0");
  assert.equal((await fetch(s.origem + "/atualizacoes/pacote")).status, 404);
  const bytes = randomBytes(70000);
  const manifesto = { version: "9.0.0", notes: "", pub_date: "2026-12-17T00:00:00Z", platforms: { "linux-x86_64": { url: "u", signature: "s" } } };
  const { json } = await pedir("POST", "/_controle/atualizacao", { corpo: { manifesto, pacote: bytes.toString("base64") } });
  assert.equal(json.url, s.origem + "/atualizacoes/pacote");
  assert.deepEqual((await pedir("GET", "/atualizacoes/latest.json")).json, manifesto);
  assert.deepEqual(Buffer.from(await (await fetch(json.url)).arrayBuffer()), bytes);
  await pedir("POST", "/_controle/reiniciar");
  assert.equal((await pedir("GET", "/atualizacoes/latest.json")).json.version, "0.0.0");
});
