// The local service: one HTTP server on loopback carrying the REST API (/v1), the real-time channel
// (/socket.io), uploads and media, the privacy page, the update manifest and the control API (/_controle/).
import { createServer } from "node:http";
import { Dados, ErroDoServico } from "./dados.js";
import { lerCorpo, responderJson, responderErro } from "./http.js";
import { rotasRest } from "./rest.js";
import { rotasDeControle, impressao } from "./controle.js";
import { abrirCanal } from "./canal.js";
import { desenhoDaFigurinha } from "./desenhos.js";
import { selarHistorico, documentoDoHistorico } from "./historico.js";

const SEGREDOS = /token|secret/i;
const DIARIO_MAXIMO = 5000; // a long demo run keeps only the newest requests

// The journal keeps what tests check (method, path, query, headers, body) with every token replaced by its
// fingerprint, so that nothing secret is kept in clear.
function mascarar(valor) {
  if (Array.isArray(valor)) return valor.map(mascarar);
  if (valor && typeof valor === "object") {
    return Object.fromEntries(Object.entries(valor).map(([k, v]) =>
      [k, SEGREDOS.test(k) && typeof v === "string" ? "#" + impressao(v) : mascarar(v)]));
  }
  return valor;
}

// Each sticker of the catalogue gets its own colour: a number from its name ("figurinha-pk-gatos-1").
const figurinhaDe = (nome) => [...nome].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 9973, 7);

export async function criarServico({ porta = 4477, demo = false, aprovarEmMs = 3000, origemPublica = null } = {}) {
  const config = {
    demo, aprovarEmMs, vidaDoTokenS: 3600, vidaDoQrS: 120, recusarPlataformas: [], recusasDoCanal: [],
    traducoesPorDia: 50, bloqueados: [], online: ["usr-ana"], origem: () => origemPublica ?? origem,
  };
  let origem = "";
  const d = new Dados(config);
  const regras = [];
  const presos = []; // resolvers of held requests, kept apart from the rules, which may already be used up
  let proximaRegra = 1;
  const servico = {
    diario: [],
    novaRegra(c) {
      if (!["segurar", "falhar", "cortar"].includes(c.acao)) {
        throw new ErroDoServico(400, "VALIDATION_ERROR", "acao: segurar, falhar ou cortar");
      }
      if (typeof c.caminho !== "string") throw new ErroDoServico(400, "VALIDATION_ERROR", "caminho é obrigatório");
      const regra = { id: proximaRegra++, vezes: 1, ...c };
      regras.push(regra);
      return { id: regra.id };
    },
    // Held requests go on as if never held; the rules are dropped.
    liberarRegras() {
      regras.length = 0;
      for (const soltar of presos.splice(0)) soltar();
    },
  };
  const rest = rotasRest(d);
  const controle = rotasDeControle(d, servico);

  // When the phone is asked for its history and knows this computer's key, it uploads a package shortly after.
  d.aoPedirHistorico = (s) => {
    if (!config.demo || !s.chaveHistorico) return;
    setTimeout(() => {
      d.publicarHistorico(s, selarHistorico(documentoDoHistorico(d, s.userId), s.chaveHistorico));
    }, 2000).unref();
  };

  const regraPara = (metodo, caminho) => {
    const i = regras.findIndex((r) =>
      (!r.metodo || r.metodo === metodo) &&
      (r.caminho.endsWith("*") ? caminho.startsWith(r.caminho.slice(0, -1)) : r.caminho === caminho));
    if (i < 0) return null;
    const r = regras[i];
    if (r.vezes != null && --r.vezes <= 0) regras.splice(i, 1);
    return r;
  };

  async function atender(req, res) {
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE",
        "Access-Control-Allow-Headers": "Authorization, Content-Type, Accept",
      });
      return res.end();
    }
    const url = new URL(req.url, origem);
    const caminho = url.pathname;
    const bruto = await lerCorpo(req);

    if (caminho.startsWith("/_controle/")) {
      return executar(controle, req, res, url, bruto, null);
    }
    const entrada = {
      metodo: req.method, caminho, query: Object.fromEntries(url.searchParams),
      cabecalhos: {
        accept: req.headers.accept ?? null,
        contentType: req.headers["content-type"] ?? null,
        autorizacao: req.headers.authorization
          ? req.headers.authorization.replace(/^Bearer (.*)$/, (_, t) => "Bearer #" + impressao(t)) : null,
      },
      corpo: null, em: new Date().toISOString(), cancelado: false,
    };
    if (caminho.startsWith("/v1/")) {
      const texto = bruto.toString("utf8");
      try {
        entrada.corpo = texto ? mascarar(JSON.parse(texto)) : null;
      } catch {
        entrada.corpo = "(não é JSON)";
      }
    }
    servico.diario.push(entrada);
    if (servico.diario.length > DIARIO_MAXIMO) servico.diario.splice(0, servico.diario.length - DIARIO_MAXIMO);
    res.on("close", () => {
      if (!res.writableEnded) entrada.cancelado = true;
    });

    const regra = regraPara(req.method, caminho);
    if (regra?.acao === "segurar") {
      await new Promise((soltar) => {
        presos.push(soltar);
        if (regra.ms != null) setTimeout(soltar, regra.ms).unref();
      });
      if (res.destroyed) return;
    } else if (regra?.acao === "cortar") {
      return req.socket.destroy(); // the client sees the connection drop without an answer
    } else if (regra?.acao === "falhar") {
      if (regra.ms != null) await new Promise((ok) => setTimeout(ok, regra.ms).unref()); // a slow failure
      if (res.destroyed) return;
      const status = regra.status ?? 500;
      entrada.status = status;
      if (regra.corpo != null) {
        res.writeHead(status, { "Content-Type": regra.tipo ?? "text/plain" });
        return res.end(regra.corpo);
      }
      if (regra.code) {
        return responderJson(res, status, {
          error: { code: regra.code, message: regra.message ?? "Erro", details: regra.details ?? {} },
        });
      }
      res.writeHead(status);
      return res.end();
    }

    if (caminho.startsWith("/v1/")) return executar(rest, req, res, url, bruto, entrada);
    return fora(req, res, caminho, bruto);
  }

  async function executar(rotas, req, res, url, bruto, entrada) {
    try {
      const achada = rotas.achar(req.method, url.pathname);
      if (!achada.fazer) {
        throw achada.caminhoExiste
          ? new ErroDoServico(405, "METHOD_NOT_ALLOWED", "Método não aceito")
          : new ErroDoServico(404, "NOT_FOUND", "Caminho desconhecido");
      }
      let corpo = {};
      if (bruto.length) {
        try {
          corpo = JSON.parse(bruto.toString("utf8"));
        } catch {
          throw new ErroDoServico(400, "VALIDATION_ERROR", "JSON inválido");
        }
        if (!corpo || typeof corpo !== "object" || Array.isArray(corpo)) {
          throw new ErroDoServico(400, "VALIDATION_ERROR", "O corpo deve ser um objeto");
        }
      }
      let sessao;
      const ctx = {
        corpo, query: url.searchParams, params: achada.params,
        sessao() {
          if (!sessao) {
            const h = req.headers.authorization ?? "";
            sessao = d.sessaoDoToken(h.startsWith("Bearer ") ? h.slice(7) : "");
          }
          return sessao;
        },
      };
      const valor = await achada.fazer(ctx);
      if (entrada) entrada.status = valor === undefined ? 204 : 200;
      responderJson(res, valor === undefined ? 204 : 200, valor);
    } catch (e) {
      if (!(e instanceof ErroDoServico)) console.error("erro no serviço local:", e);
      if (entrada) entrada.status = e.status ?? 500;
      responderErro(res, e);
    }
  }

  // Everything outside the API: uploads, media files, the privacy page and the update manifest.
  function fora(req, res, caminho, bruto) {
    let m;
    if ((m = /^\/envio\/([^/]+)$/.exec(caminho)) && (req.method === "PUT" || req.method === "POST")) {
      const u = d.uploads.get(m[1]);
      if (!u) return responderErro(res, new ErroDoServico(404, "NOT_FOUND", "Envio desconhecido"));
      u.bytes = bruto;
      res.writeHead(200);
      return res.end();
    }
    if ((m = /^\/midia\/([^/]+)$/.exec(caminho)) && req.method === "GET") {
      const nome = m[1];
      const midia = d.midias.get(nome) ??
        (nome.startsWith("figurinha-") ? { mime: "image/png", bytes: desenhoDaFigurinha(figurinhaDe(nome)) } : null);
      if (!midia) return responderErro(res, new ErroDoServico(404, "NOT_FOUND", "Mídia desconhecida"));
      res.writeHead(200, { "Content-Type": midia.mime, "Content-Length": midia.bytes.length });
      return res.end(midia.bytes);
    }
    if (caminho === "/privacidade" && req.method === "GET") {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      return res.end("<!doctype html><meta charset=utf-8><title>Privacidade</title><h1>Política de privacidade</h1>" +
        "<p>Versão 2026-10-04.2 (serviço local de testes).</p>");
    }
    if (caminho === "/atualizacoes/latest.json" && req.method === "GET") {
      return responderJson(res, 200, d.atualizacao?.manifesto ??
        { version: "0.0.0", notes: "", pub_date: "2026-12-01T12:00:00Z", platforms: {} });
    }
    if (caminho === "/atualizacoes/pacote" && req.method === "GET" && d.atualizacao?.pacote) {
      const bytes = d.atualizacao.pacote;
      res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": bytes.length });
      return res.end(bytes);
    }
    responderErro(res, new ErroDoServico(404, "NOT_FOUND", "Caminho desconhecido"));
  }

  const manipulador = (req, res) => {
    atender(req, res).catch((e) => responderErro(res, e));
  };
  const principal = createServer(manipulador);
  await new Promise((ok, falha) => {
    principal.once("error", falha);
    principal.listen(porta, "127.0.0.1", ok);
  });
  const real = principal.address().port;
  origem = `http://localhost:${real}`;
  // The seed was laid before the port was known: its attachment links get the origin now.
  const publica = d.config.origem();
  for (const m of d.mensagens.values()) {
    for (const a of m.attachments ?? []) {
      if (typeof a.url === "string" && a.url.startsWith("/")) a.url = publica + a.url;
      if (typeof a.thumbnailUrl === "string" && a.thumbnailUrl.startsWith("/")) a.thumbnailUrl = publica + a.thumbnailUrl;
    }
  }
  const io = abrirCanal(principal, d);

  // Also on ::1 when the machine has it, since "localhost" may resolve there first.
  const secundario = createServer(manipulador);
  await new Promise((ok) => {
    secundario.once("error", () => ok(false));
    secundario.listen(real, "::1", () => ok(true));
  }).then((ouvindo) => ouvindo && io.attach(secundario));

  return {
    porta: real, origem, dados: d,
    async fechar() {
      servico.liberarRegras();
      io.disconnectSockets(true);
      await new Promise((ok) => io.close(() => ok()));
      for (const s of [principal, secundario]) {
        s.closeAllConnections?.();
        if (s.listening) await new Promise((ok) => s.close(() => ok()));
      }
    },
  };
}
