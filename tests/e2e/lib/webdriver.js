// A minimal W3C WebDriver client for WebKitWebDriver.
export class SessaoWebDriver {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async abrir(porta, binario, args = []) {
    const base = `http://127.0.0.1:${porta}`;
    const r = await pedir(base + "/session", "POST", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: binario, args } } },
    });
    return new SessaoWebDriver(base, r.sessionId);
  }

  url(caminho) {
    return `${this.base}/session/${this.id}${caminho}`;
  }

  // Runs `script` (a function body receiving `arguments`, the last being the callback) and answers its value.
  executarAssincrono(script, args = []) {
    return pedir(this.url("/execute/async"), "POST", { script, args });
  }

  executar(script, args = []) {
    return pedir(this.url("/execute/sync"), "POST", { script, args });
  }

  urlAtual() {
    return pedir(this.url("/url"), "GET");
  }

  navegar(url) {
    return pedir(this.url("/url"), "POST", { url });
  }

  async digitar(seletor, texto) {
    const elemento = await pedir(this.url("/element"), "POST", { using: "css selector", value: seletor });
    const id = Object.values(elemento)[0];
    await pedir(this.url(`/element/${id}/value`), "POST", { text: texto });
  }

  // A click through WebDriver: the page receives real input events, so it counts as the user's gesture.
  async clicar(seletor) {
    const elemento = await pedir(this.url("/element"), "POST", { using: "css selector", value: seletor });
    await pedir(this.url(`/element/${Object.values(elemento)[0]}/click`), "POST", {});
  }

  // Presses the keys together (for instance ["\uE009", "c"], Control+C) and releases them in reverse order.
  async teclas(teclas) {
    const acoes = [...teclas.map((value) => ({ type: "keyDown", value })), ...[...teclas].reverse().map((value) => ({ type: "keyUp", value }))];
    await pedir(this.url("/actions"), "POST", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
    await pedir(this.url("/actions"), "DELETE");
  }

  definirTempos(ms) {
    return pedir(this.url("/timeouts"), "POST", { script: ms, pageLoad: ms });
  }

  async fechar() {
    try {
      await pedir(this.url(""), "DELETE");
    } catch {}
  }
}

async function pedir(url, metodo, corpo) {
  const r = await fetch(url, {
    method: metodo,
    headers: corpo ? { "Content-Type": "application/json" } : {},
    body: corpo ? JSON.stringify(corpo) : undefined,
  });
  const j = await r.json();
  if (!r.ok || (j.value && j.value.error)) {
    const e = j.value || {};
    throw new Error(`WebDriver ${metodo} ${url}: ${e.error || r.status}: ${e.message || ""}`);
  }
  return j.value ?? j;
}
