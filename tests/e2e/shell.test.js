// The shell in the real window: the page under its security policy, the command bridge, the raw-body
// transport, the asset scope and navigation limits.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { abrirApp } from "./lib/app.js";

let app;
before(async () => {
  app = await abrirApp();
});
after(async () => {
  await app?.fechar();
});

test("the page loads from the embedded files under the security policy, and an inline script is blocked", async () => {
  assert.equal(await app.executar("return location.href"), "app://localhost/index.html");
  assert.equal(await app.executar("return document.documentElement.lang"), "pt-BR");
  const r = await app.executarAssincrono(`
    const pronto = arguments[0];
    let violacao = null;
    document.addEventListener("securitypolicyviolation", (e) => { violacao = e.violatedDirective; });
    const s = document.createElement("script");
    s.textContent = "window.__inline = 1";
    document.body.appendChild(s);
    setTimeout(() => pronto({ executou: window.__inline === 1, violacao }), 200);
  `);
  assert.equal(r.executou, false);
  assert.match(r.violacao, /script-src|default-src/);
  const estilo = await app.executar(`
    const d = document.createElement("div"); d.style.color = "rgb(1, 2, 3)"; document.body.appendChild(d);
    return getComputedStyle(d).color;`);
  assert.equal(estilo, "rgb(1, 2, 3)");
});

test("unknown names and ill-typed arguments are rejected with their texts", async () => {
  for (const nome of ["Selo", "selo ", "sel", "comando_inexistente"]) {
    const r = await app.chamar(nome, { total: 1 });
    assert.equal(r.erro, `comando ${nome} não encontrado`);
  }
  assert.equal((await app.chamar("selo", { total: 2.5 })).erro, "comando selo: argumento `total` inválido: esperado um inteiro");
  assert.equal((await app.chamar("selo", { total: "3" })).erro, "comando selo: argumento `total` inválido: esperado um inteiro");
  assert.equal((await app.chamar("cofre_gravar", { nome: "x" })).erro, "comando cofre_gravar: falta o argumento `valor`");
});

test("JSON answers keep the member order the commands write", async () => {
  assert.deepEqual(Object.keys((await app.chamar("aparelho")).ok), ["deviceId", "deviceName", "sistema"]);
  assert.deepEqual(await app.chamar("banco_abrir", { usuario: "ordem" }), { ok: null });
  const mensagem = {
    updatedAt: "2026-01-02T10:00:00.000Z", type: "TEXT", senderId: "outro", sender: { name: "Outro", id: "outro" },
    publicId: "P1", id: 1, createdAt: "2026-01-02T10:00:00.000Z", conversationId: "c1", content: "oi",
  };
  assert.deepEqual(await app.chamar("gravar_conversas", { lista: [{ id: "c1", type: "DIRECT", title: "Outro" }] }), { ok: null });
  const resposta = await app.chamar("ingerir", { msgs: [mensagem], eu: "eu", aberta: null, fonte: "socket" });
  assert.equal(resposta.erro, undefined);
  const r = resposta.ok;
  assert.deepEqual(Object.keys(r), ["conversas", "entregar", "faltando", "novas"]);
  const [guardada] = (await app.chamar("mensagens", { conversa: "c1", antesDe: null, limite: null })).ok;
  for (const m of [r.novas[0], guardada]) {
    const chaves = Object.keys(m);
    assert.ok(chaves.length > 10);
    assert.deepEqual(chaves, [...chaves].sort());
  }
});

test("an asynchronous command is answered after a later synchronous one", async () => {
  // The history package download is held open for a moment by a loopback server.
  const servidor = http.createServer((req, res) => setTimeout(() => res.writeHead(404).end(), 800));
  await new Promise((r) => servidor.listen(0, "127.0.0.1", r));
  const url = `http://127.0.0.1:${servidor.address().port}/pacote`;
  try {
    const ordem = await app.executarAssincrono(`
      const [url, pronto] = arguments;
      const q = window.webkit.messageHandlers.quorla;
      const ordem = [];
      const a = q.postMessage("importar_historico\\n" + JSON.stringify({ chave: "A".repeat(43), url, eu: "u1" }))
        .catch(() => null).then(() => ordem.push("importar_historico"));
      const b = q.postMessage("selo\\n" + JSON.stringify({ total: 0 })).catch(() => null).then(() => ordem.push("selo"));
      Promise.all([a, b]).then(() => pronto(ordem));
    `, [url]);
    assert.deepEqual(ordem, ["selo", "importar_historico"]);
  } finally {
    servidor.close();
  }
});

test("a 5 MiB raw body arrives byte-exact with its three headers, and the asset scope holds", async () => {
  assert.deepEqual(await app.chamar("banco_abrir", { usuario: "conta1" }), { ok: null });
  const tamanho = 5 * 1024 * 1024;
  const r = await app.executarAssincrono(`
    const [n, pronto] = arguments;
    const bytes = new Uint8Array(n);
    let x = 12345;
    for (let i = 0; i < n; i++) { x = (Math.imul(x, 1103515245) + 12345) >>> 0; bytes[i] = x >>> 24; }
    fetch("ipc://localhost/midia_receber", { method: "POST", body: bytes,
      headers: { "x-id": "abc-123", "x-mime": "image/png", "x-miniatura": "1" } })
      .then(async (r) => pronto({ status: r.status, texto: await r.text() }), (e) => pronto({ erro: String(e) }));
  `, [tamanho]);
  assert.equal(r.status, 200, JSON.stringify(r));
  assert.equal(JSON.parse(r.texto), tamanho);
  const esperado = Buffer.alloc(tamanho);
  let x = 12345;
  for (let i = 0; i < tamanho; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    esperado[i] = x >>> 24;
  }
  const midia = path.join(app.ambiente.pastaDeDados, "midia", "chat-conta1");
  const gravado = fs.readFileSync(path.join(midia, "abc-123.mini.jpg"));
  assert.equal(gravado.length, tamanho);
  assert.ok(gravado.equals(esperado), "bytes differ");

  // Assets: below midia/ loads; "..", a symlink out, the database and "arquivos" are refused.
  const dados = app.ambiente.pastaDeDados;
  fs.mkdirSync(path.join(dados, "arquivos", "x"), { recursive: true });
  fs.writeFileSync(path.join(dados, "arquivos", "x", "a.txt"), "segredo");
  fs.symlinkSync(path.join(dados, "chat-conta1.db"), path.join(midia, "atalho.db"));
  const buscar = (caminho) =>
    app.executarAssincrono(`
      const [c, pronto] = arguments;
      fetch("asset://localhost/" + encodeURIComponent(c)).then((r) => pronto(r.status), () => pronto("falhou"));
    `, [caminho]);
  assert.equal(await buscar(path.join(midia, "abc-123.mini.jpg")), 200);
  for (const fora of [
    path.join(midia, "..", "..", "chat-conta1.db"),
    path.join(midia, "atalho.db"),
    path.join(dados, "chat-conta1.db"),
    path.join(dados, "arquivos", "x", "a.txt"),
    "/etc/passwd",
  ]) {
    const s = await buscar(fora);
    assert.notEqual(s, 200, fora);
  }
  const img = await app.executarAssincrono(`
    const [c, pronto] = arguments;
    const i = new Image(); i.onload = () => pronto("carregou"); i.onerror = () => pronto("erro");
    i.src = "asset://localhost/" + encodeURIComponent(c);
  `, [path.join(midia, "atalho.db")]);
  assert.equal(img, "erro");
});

test("navigation away from the application and new windows are refused", async () => {
  await app.executar(`location.href = "https://example.invalid/"; return null;`);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await app.executar("return location.href"), "app://localhost/index.html");
  assert.equal(await app.executar(`return window.open("https://example.invalid/") === null`), true);
});

test("shell functions answer within the grants of window main only", async () => {
  const chamarShell = (plugin, op, args = {}) =>
    app.executarAssincrono(`
      const [m, pronto] = arguments;
      window.webkit.messageHandlers.quorla_shell.postMessage(m).then((v) => pronto({ ok: v }), (e) => pronto({ erro: e.message }));
    `, [JSON.stringify({ plugin, op, args })]);
  assert.deepEqual(await chamarShell("app", "versao"), { ok: "0.3.0" });
  assert.deepEqual(await chamarShell("notificacao", "permissao_concedida"), { ok: true });
  // Launch at login is reached only through the native commands; local files are not opened by URL.
  assert.match((await chamarShell("inicio_automatico", "ligar")).erro, /não é permitido/);
  assert.match((await chamarShell("abridor", "abrir_caminho", { caminho: "/etc/passwd" })).erro, /não é permitido/);
  assert.match((await chamarShell("abridor", "abrir_url", { url: "file:///etc/passwd" })).erro, /não permitido/);
});
