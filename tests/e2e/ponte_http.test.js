// The shell's HTTP fetch bridge, driven from the page against a loopback server: scope checks on the URL
// and on every redirect, all statuses passed through, cookies kept, and a cancel that really aborts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { abrirApp } from "./lib/app.js";

let app, servidor, base;
const fechados = [];
const portas = []; // the client's port of each /eco request: one connection kept for many requests
before(async () => {
  servidor = http.createServer((req, res) => {
    const u = new URL(req.url, "http://x");
    if (u.pathname === "/eco") {
      portas.push(req.socket.remotePort);
      let corpo = "";
      req.on("data", (d) => (corpo += d));
      req.on("end", () => {
        res.writeHead(201, { "Content-Type": "application/json", "Set-Cookie": "sessao=abc; Path=/" });
        res.end(JSON.stringify({ metodo: req.method, cabecalhos: req.headers, corpo }));
      });
    } else if (u.pathname === "/fora") {
      res.writeHead(302, { Location: "http://outro-host.invalid/x" }).end();
    } else if (u.pathname === "/dentro") {
      res.writeHead(307, { Location: "/eco" }).end();
    } else if (u.pathname === "/preso") {
      req.socket.on("close", () => fechados.push("/preso"));
    } else {
      res.writeHead(404).end("nada");
    }
  });
  await new Promise((r) => servidor.listen(0, "127.0.0.1", r));
  base = `http://127.0.0.1:${servidor.address().port}`;
  app = await abrirApp();
});
after(async () => {
  await app?.fechar();
  servidor?.close();
});

// One whole exchange through the bridge: start, send, read to the end (or cancel after `cancelarEm` ms).
const TROCA = `
  const [pedido, cancelarEm, pronto] = arguments;
  const h = window.webkit.messageHandlers.quorla_http;
  const m = (o) => h.postMessage(JSON.stringify(o));
  (async () => {
    const { id } = await m({ op: "iniciar", ...pedido });
    if (cancelarEm !== null) {
      const envio = m({ op: "enviar", id }).then(() => "respondeu", (e) => "falhou: " + e.message);
      await new Promise((r) => setTimeout(r, cancelarEm));
      await m({ op: "cancelar", id });
      return { envio: await envio };
    }
    const c = await m({ op: "enviar", id });
    let texto = "";
    for (;;) {
      const p = await m({ op: "ler", id });
      if (p.pedaco) texto += atob(p.pedaco);
      if (p.fim) break;
    }
    // Once its end was read the request is forgotten.
    const depois = await m({ op: "ler", id }).then(() => "leu de novo", (e) => e.message);
    return { status: c.status, texto, depois };
  })().then(pronto, (e) => pronto({ erro: e.message }));
`;
const troca = (pedido, cancelarEm = null) =>
  app.executarAssincrono(TROCA, [{ metodo: "GET", cabecalhos: [], corpo: null, ...pedido }, cancelarEm]);

test("a request carries its method, headers and body, and the answer comes back with its status", async () => {
  const r = await troca({
    metodo: "POST",
    url: base + "/eco",
    cabecalhos: [["Authorization", "Bearer t1"], ["Content-Type", "application/json"]],
    corpo: btoa('{"a":1}'),
  });
  assert.equal(r.status, 201, JSON.stringify(r));
  const eco = JSON.parse(r.texto);
  assert.equal(eco.metodo, "POST");
  assert.equal(eco.cabecalhos.authorization, "Bearer t1");
  assert.equal(eco.corpo, '{"a":1}');
  assert.equal(r.depois, "pedido desconhecido");
  // The cookie set by that answer goes with the next request, over the same connection.
  const r2 = await troca({ url: base + "/eco" });
  assert.equal(JSON.parse(r2.texto).cabecalhos.cookie, "sessao=abc");
  assert.equal(portas.length, 2);
  assert.equal(portas[1], portas[0], "the second request opened a connection of its own");
  // Other statuses pass through as they are.
  assert.deepEqual(await troca({ url: base + "/nada" }), { status: 404, texto: "nada", depois: "pedido desconhecido" });
});

test("URLs outside the scope are refused, on the first request and on a redirect", async () => {
  for (const url of ["http://example.invalid/", "http://127.0.0.1.example.invalid:80/", "file:///etc/passwd",
                     "http://localhost@example.invalid:1/"]) {
    const r = await troca({ url });
    assert.match(r.erro ?? "", /não permitido/, url);
  }
  assert.match((await troca({ url: base + "/fora" })).erro ?? "", /não permitido/);
  const dentro = await troca({ url: base + "/dentro" });
  assert.equal(dentro.status, 201);
});

test("a cancel aborts a request that the server holds open", async () => {
  const r = await troca({ url: base + "/preso" }, 300);
  assert.match(r.envio, /falhou/);
  const inicio = Date.now();
  while (!fechados.includes("/preso") && Date.now() - inicio < 5000) await new Promise((x) => setTimeout(x, 50));
  assert.ok(fechados.includes("/preso"), "the server never saw the connection close");
});
