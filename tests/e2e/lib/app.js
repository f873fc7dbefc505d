// The real application under test, driven through its page: start it in a private desktop, call commands
// through the page's bridge, run scripts in the page.
import fs from "node:fs";
import { executavel, iniciarAmbiente } from "./ambiente.js";
import { SessaoWebDriver } from "./webdriver.js";

// The page-side call of one command; answers {texto: the answer's JSON text} or {erro: text}. The text is
// parsed here, so that objects keep the member order the command wrote.
const CHAMAR = `
  const [nome, args, pronto] = arguments;
  window.webkit.messageHandlers.quorla.postMessage(nome + "\\n" + JSON.stringify(args))
    .then((texto) => pronto({ texto }), (e) => pronto({ erro: e && e.message !== undefined ? e.message : String(e) }));
`;

// The same with a raw body given as base64, posted to the ipc scheme.
const CHAMAR_BRUTO = `
  const [nome, cabecalhos, base64, pronto] = arguments;
  const bin = atob(base64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  fetch("ipc://localhost/" + nome, { method: "POST", headers: cabecalhos, body: bytes })
    .then(async (r) => { const t = await r.text(); pronto(r.ok ? { ok: JSON.parse(t) } : { erro: t }); },
          (e) => pronto({ erro: String(e) }));
`;

// `servico`: the local service to talk to, when the test starts its own (else the desktop's own one).
// `binario`: another build of the program (benchmarks set an earlier one beside the current one); `passarOrigem`
// false leaves out the service origin argument, for a build that only knows its compiled-in origin.
export async function abrirApp({ casa, gerenciador = false, args = [], ambiente, servico, binario = executavel, passarOrigem = true } = {}) {
  const amb = ambiente || (await iniciarAmbiente({ casa, gerenciador, servico }));
  if (!fs.existsSync(binario)) throw new Error("executável de teste não encontrado: " + binario);
  const origem = passarOrigem ? amb.argumentosDoServico : [];
  const sessao = await SessaoWebDriver.abrir(amb.portaDoDriver, binario, ["--automacao", ...origem, ...args]);
  sessao.comRelato(() => amb.errosRecentes());
  await sessao.definirTempos(120000);
  // Wait for the page to load.
  const inicio = Date.now();
  for (;;) {
    const pronta = await sessao.executar("return document.readyState === 'complete' && !!window.webkit;");
    if (pronta) break;
    if (Date.now() - inicio > 20000) throw new Error("a página não carregou");
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    ambiente: amb,
    sessao,
    chamar: async (nome, args = {}) => {
      const r = await sessao.executarAssincrono(CHAMAR, [nome, args]);
      if ("erro" in r) return r;
      // An earlier build (benchmarks run one) answers with the value itself rather than its JSON text.
      return { ok: typeof r.texto === "string" ? JSON.parse(r.texto) : (r.texto ?? null) };
    },
    chamarBruto: (nome, cabecalhos, bytes) =>
      sessao.executarAssincrono(CHAMAR_BRUTO, [nome, cabecalhos, Buffer.from(bytes).toString("base64")]),
    executar: (script, args) => sessao.executar(script, args),
    // Types into the field that `seletor` finds, through WebDriver, so that the page sees real input events.
    digitar: (seletor, texto) => sessao.digitar(seletor, texto),
    // A click through WebDriver, which the page takes as the user's own gesture.
    clicar: (seletor) => sessao.clicar(seletor),
    // Real key presses: teclar("Control", ",") or teclar("Tab").
    teclar: (...combinacao) => sessao.teclar(...combinacao),
    escrever: (texto) => sessao.escrever(texto),
    executarAssincrono: (script, args) => sessao.executarAssincrono(script, args),
    navegar: (url) => sessao.navegar(url),
    // Opens `url` as a new document and waits until it has loaded. The shell only opens documents named by
    // their file ("app://localhost/" is not opened again), and WebDriver's navigation may come back before,
    // or without, a new document.
    async abrirDocumento(url = "app://localhost/index.html") {
      const antes = await sessao.executar("return performance.timeOrigin;");
      await sessao.navegar(url);
      const fim = Date.now() + 30000;
      for (;;) {
        const novo = await sessao.executar("return document.readyState === 'complete' && performance.timeOrigin !== arguments[0];", [antes]);
        if (novo) return;
        if (Date.now() > fim) throw new Error(`o documento ${url} não abriu`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async fechar() {
      await sessao.fechar();
      if (!ambiente) await amb.parar();
    },
  };
}
