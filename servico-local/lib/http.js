// Small HTTP helpers: bodies, JSON answers, the error envelope and a route table.
import { ErroDoServico } from "./dados.js";

export function lerCorpo(req, limite = 256 * 1024 * 1024) {
  return new Promise((resolver, rejeitar) => {
    const partes = [];
    let tamanho = 0;
    req.on("data", (p) => {
      tamanho += p.length;
      if (tamanho > limite) {
        rejeitar(new ErroDoServico(413, "PAYLOAD_TOO_LARGE", "Corpo grande demais"));
        req.destroy();
      } else partes.push(p);
    });
    req.on("end", () => resolver(Buffer.concat(partes)));
    req.on("error", rejeitar);
  });
}

export function responderJson(res, status, valor) {
  if (res.headersSent || res.destroyed) return;
  if (status === 204 || valor === undefined) {
    res.writeHead(status === 200 ? 204 : status);
    res.end();
    return;
  }
  const texto = JSON.stringify(valor);
  res.writeHead(status, { "Content-Type": "application/json; charset=utf-8", "Content-Length": Buffer.byteLength(texto) });
  res.end(texto);
}

// The envelope every refusal carries: {"error": {"code", "message", "details"}}.
export function responderErro(res, e) {
  if (e instanceof ErroDoServico) {
    responderJson(res, e.status, { error: { code: e.code, message: e.message, details: e.details ?? {} } });
  } else {
    responderJson(res, 500, { error: { code: "INTERNAL", message: "Erro interno", details: {} } });
  }
}

// Routes are "METHOD /path/:param" patterns; a match gives the decoded params.
export class Rotas {
  constructor() {
    this.lista = [];
  }
  add(padrao, fazer) {
    const [metodo, caminho] = padrao.split(" ");
    const nomes = [];
    const re = new RegExp(
      "^" + caminho.replace(/:([a-zA-Z]+)/g, (_, n) => (nomes.push(n), "([^/]+)")) + "$",
    );
    this.lista.push({ metodo, re, nomes, fazer });
    return this;
  }
  achar(metodo, caminho) {
    let caminhoExiste = false;
    for (const r of this.lista) {
      const m = r.re.exec(caminho);
      if (!m) continue;
      caminhoExiste = true;
      if (r.metodo !== metodo) continue;
      const params = {};
      r.nomes.forEach((n, i) => (params[n] = decodeURIComponent(m[i + 1])));
      return { fazer: r.fazer, params };
    }
    return { caminhoExiste };
  }
}
