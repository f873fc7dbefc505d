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

  // `relato`: answers what the program last wrote to its standard error, added to the error of a session the
  // driver lost (its program or web process gone), which is all a CI log can then tell of the cause.
  comRelato(relato) {
    const envolver = (nome) => {
      const original = this[nome].bind(this);
      this[nome] = async (...args) => {
        try {
          return await original(...args);
        } catch (e) {
          if (/invalid session id/.test(e.message)) e.message += "\nsaída de erros do programa (fim):\n" + relato();
          throw e;
        }
      };
    };
    for (const nome of ["executarAssincrono", "executar", "navegar", "digitar", "clicar", "teclar", "escrever"]) envolver(nome);
    return this;
  }

  // Runs `script` (a function body receiving `arguments`, the last being the callback) and answers its value.
  executarAssincrono(script, args = []) {
    return pedir(this.url("/execute/async"), "POST", { script, args });
  }

  executar(script, args = []) {
    return pedir(this.url("/execute/sync"), "POST", { script, args });
  }

  // A picture of the page as the web view draws it: PNG, base64.
  foto() {
    return pedir(this.url("/screenshot"), "GET");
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

  // Real key presses through the automation: each argument is a key held down with the ones before it, then all
  // are released, as a person presses a combination ("Control", ","). Names as in `TECLAS`, or one character.
  async teclar(...combinacao) {
    const valores = combinacao.map((t) => TECLAS[t] ?? t);
    const acoes = [...valores.map((value) => ({ type: "keyDown", value })), ...[...valores].reverse().map((value) => ({ type: "keyUp", value }))];
    await pedir(this.url("/actions"), "POST", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
    await pedir(this.url("/actions"), "DELETE");
  }

  // Types `texto` with real key presses, one character after another, in one request.
  async escrever(texto) {
    const acoes = [...texto].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
    await pedir(this.url("/actions"), "POST", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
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

const TECLAS = {
  Tab: "\uE004", Enter: "\uE007", Escape: "\uE00C", Shift: "\uE008", Control: "\uE009", Alt: "\uE00A",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Space: "\uE00D",
};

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
