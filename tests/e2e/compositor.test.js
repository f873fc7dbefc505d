// The composer alone in the real web view: real keystrokes, the draft reaching the service after the quiet time,
// Shift+Enter, an emoji put at the caret, Enter handing the text over, Esc ending a reply, and the length limit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { modulosDaPagina } from "./lib/pagina.js";
import { ate } from "./lib/esperar.js";

const ELEMENTO = "element-6066-11e4-a52e-4f735466cecf";
const TECLA = { enter: "\uE007", shift: "\uE008", esc: "\uE00C" };
let ambiente, app, servico, modulos;
before(async () => {
  servico = await iniciarServicoLocal();
  [ambiente, modulos] = await Promise.all([iniciarAmbiente(), modulosDaPagina(servico.origem)]);
  app = await abrirApp({ ambiente });
  await app.executar(modulos + "\nreturn true;");
});
after(async () => {
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

async function driver(caminho, corpo) {
  const r = await fetch(app.sessao.url(caminho), {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(corpo),
  });
  const j = await r.json();
  if (!r.ok) throw new Error(`${caminho}: ${JSON.stringify(j.value)}`);
  return j.value;
}
const achar = async (css) => {
  const v = await driver("/element", { using: "css selector", value: css });
  if (!v?.[ELEMENTO]) throw new Error("element: " + JSON.stringify(v));
  return v[ELEMENTO];
};
const teclar = async (css, text) => driver(`/element/${await achar(css)}/value`, { text });
const clicar = async (css) => driver(`/element/${await achar(css)}/click`, {});
const ler = (script) => app.executar(script);
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
const montar = (props = {}) => ler(`window.quorlaTeste.compositor.montar(${JSON.stringify(props)}); return true;`);
const texto = () => ler(`return document.querySelector(".compositor-texto").value;`);

test("typing, drafts, line breaks, emojis, sending, Esc and the length limit in the real web view", async () => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e" });
  await app.executarAssincrono(
    `const [a, pronto] = arguments; window.quorlaTeste.gravarSessao(a).then(() => pronto(true), (e) => pronto(String(e)));`,
    [auth],
  );
  await montar();
  await ate(() => ler(`return document.activeElement === document.querySelector(".compositor-texto");`), 5000, "o foco");
  await servico.controle("DELETE", "pedidos");

  // The draft goes to the service once the typing stops for 1.5 s.
  await teclar(".compositor-texto", "olá");
  const uma = await ler(`return document.querySelector(".compositor-texto").offsetHeight;`);
  const rascunho = await ate(async () => (await servico.pedidos()).find((p) => p.caminho.endsWith("/draft")), 5000, "o rascunho");
  assert.deepEqual([rascunho.metodo, rascunho.caminho, rascunho.corpo], ["PUT", "/v1/conversations/cnv-ana/draft", { text: "olá", replyToMessageId: null }]);

  // Shift+Enter breaks the line and the text area grows; an emoji goes where the caret is.
  await teclar(".compositor-texto", TECLA.shift + TECLA.enter);
  await teclar(".compositor-texto", "mundo");
  assert.equal(await texto(), "olá\nmundo");
  assert.ok((await ler(`return document.querySelector(".compositor-texto").offsetHeight;`)) > uma);
  await ler(`document.querySelector(".compositor-texto").setSelectionRange(3, 3); return true;`);
  await clicar('button[title="Emojis"]');
  await clicar(".emoji-painel button");
  assert.equal(await texto(), "olá😀\nmundo");
  assert.equal(await ler(`return document.querySelector(".compositor-texto").selectionStart;`), 5);

  // Enter hands the trimmed text over and empties the composer.
  await teclar(".compositor-texto", TECLA.enter);
  assert.deepEqual(await ler(`return window.quorlaTeste.compositor.registro.enviados;`), [["olá😀\nmundo", null]]);
  assert.equal(await texto(), "");
  // The emptied text area is one line high again.
  assert.equal(await ler(`return document.querySelector(".compositor-texto").offsetHeight;`), uma);

  // A reply shows its strip; Esc cancels it.
  await montar({ resposta: { id: 7, publicId: "p7", senderId: "usr-ana", senderName: "Ana", type: "TEXT", content: "bom dia" } });
  // React commits the new props after the script returns: wait for the strip.
  // (WebDriver's answer for a null result is not null itself: wait for the text.)
  const faixa = await ate(async () => {
    const t = await ler(`return document.querySelector(".compositor-contexto")?.textContent ?? null;`);
    return typeof t === "string" ? t : null;
  }, 5000, "a faixa da resposta");
  assert.match(faixa, /Respondendo a Ana.*bom dia/);
  await teclar(".compositor-texto", TECLA.esc);
  assert.equal(await ler(`return window.quorlaTeste.compositor.registro.cancelados;`), 1);

  // Over the limit: the counter shows how far, the send button is off and Enter sends nothing.
  await ler(`
    const t = document.querySelector(".compositor-texto");
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(t, "x".repeat(8001));
    t.dispatchEvent(new Event("input", { bubbles: true }));
    return true;`);
  assert.equal(await ler(`return document.querySelector(".compositor .contagem").textContent;`), "-1");
  assert.equal(await ler(`return document.querySelector(".compositor-enviar").disabled;`), true);
  await teclar(".compositor-texto", TECLA.enter);
  assert.equal((await ler(`return window.quorlaTeste.compositor.registro.enviados;`)).length, 1);
});
