// The real application as a screen reader reads it, over the accessibility bus of a private session: on every
// screen each control has a name; dialogs are dialogs named by their titles, modal, and hold the focus; toasts are
// spoken once from the status region; list rows and messages read as sentences.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarLeitor } from "./lib/leitor.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";

let servico, ambiente, app, leitor;
before(async () => {
  servico = await iniciarServicoLocal();
  // A window manager gives the window the focus, as on a desktop: without it no node is focused.
  ambiente = await iniciarAmbiente({ acessibilidade: true, gerenciador: true, servico });
  app = await abrirApp({ ambiente });
  leitor = await iniciarLeitor(ambiente);
});
after(async () => {
  leitor?.parar();
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);
const clicar = (seletor, texto = null) =>
  js(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.textContent.includes(arguments[1]));
     if (!el) return false; el.click(); return true;`,
    [seletor, texto],
  );

// Roles a person acts on: each must carry a name.
const INTERATIVOS = new Set([
  "push button", "toggle button", "check box", "switch", "radio button", "entry", "password text", "combo box",
  "link", "menu item", "tab", "slider", "spin button", "list box",
]);

function* nos(no, caminho = []) {
  yield [no, caminho];
  for (const f of no.filhos) yield* nos(f, [...caminho, no]);
}

// The web page's part of the tree (the document), so that the window's own frame does not count.
const documento = (arvore) => [...nos(arvore)].find(([n]) => n.papel === "document web")?.[0];

async function pagina() {
  const doc = documento(await leitor.arvore());
  assert.ok(doc, "a página na árvore de acessibilidade");
  return doc;
}

function semNome(doc) {
  return [...nos(doc)]
    .filter(([n]) => INTERATIVOS.has(n.papel) && n.estados.includes("visivel") && !n.nome.trim())
    .map(([n, c]) => `${n.papel} <${n.atributos.tag ?? "?"}> em ${c.slice(-3).map((a) => a.papel).join(" > ")}`);
}

const achar = (doc, teste) => [...nos(doc)].map(([n]) => n).filter(teste);

async function telaSemControlesSemNome(qual) {
  const doc = await pagina();
  assert.deepEqual(semNome(doc), [], `controles sem nome: ${qual}`);
  return doc;
}

// The focused node's chain of ancestors holds a dialog of that name.
async function focoNoDialogo(titulo) {
  return ate(async () => {
    const cadeia = await leitor.foco();
    return cadeia.some((n) => n.papel === "dialog" && n.nome === titulo) ? cadeia : null;
  }, 10_000, `o foco dentro do diálogo ${titulo}`);
}

test("every screen is named, its dialogs hold the focus and its toasts are spoken", async () => {
  // Pairing screen.
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
  await telaSemControlesSemNome("pareamento");

  // Signed-in window: the focus lands in the list's search field, named by its label, not by what was typed.
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return document.querySelectorAll('.lista-rolagem .linha-da-lista').length >= 5;"), 40_000, "a lista");
  const foco = await ate(async () => {
    const c = await leitor.foco();
    return c[0]?.papel === "entry" ? c : null;
  }, 10_000, "o foco no campo de busca").catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await leitor.foco())} ${await js("return document.activeElement.outerHTML.slice(0, 200);")}`);
  });
  assert.equal(foco[0].nome, "Buscar conversa");
  await app.digitar(".lista-busca input", "ana");
  await ate(async () => (await leitor.foco())[0]?.nome === "Buscar conversa", 5_000, "o nome fixo do campo com texto");
  await clicar(".lista-limpar");
  let doc = await telaSemControlesSemNome("janela principal");

  // The toast stack is a polite status region from the start; a toast is spoken once.
  const status = achar(doc, (n) => n.papel === "status bar" || n.atributos["container-live"] === "polite" || n.atributos.live === "polite");
  assert.ok(status.length >= 1, "a região de avisos");

  // The conversation list is a list whose rows read as sentences, the avatar's initials left out.
  const [listaDeConversas] = achar(doc, (n) => n.papel === "list" && n.nome === "Conversas");
  assert.ok(listaDeConversas, "a lista de conversas");
  const linhas = achar(listaDeConversas, (n) => n.papel === "list item");
  assert.equal(linhas.length, 5);
  const ana = achar(listaDeConversas, (n) => n.papel === "push button" && n.nome.startsWith("Ana Souza"))[0];
  assert.match(ana?.nome ?? "", /^Ana Souza, \S+, [^,]/, "a linha como frase");
  assert.ok(!/AS/.test(ana.nome), `as iniciais ficam de fora: ${ana.nome}`);

  // Open conversation: the messages are a list; own messages say so, with their ticks as words; a message
  // from someone else is announced once while the conversation is open.
  await clicar(".linha-da-lista", "Família");
  await ate(() => js("return !!document.querySelector('.compositor-texto');"), 20_000, "a conversa aberta");
  doc = await telaSemControlesSemNome("conversa aberta");
  const mensagens = achar(doc, (n) => n.papel === "list item" && n.estados.includes("focavel")).map((n) => n.nome);
  assert.ok(mensagens.length > 2, "as mensagens na lista");
  assert.ok(mensagens.some((n) => /^Você, .*, (lida|entregue|enviada)$/.test(n)), `uma mensagem minha: ${mensagens.join(" | ")}`);
  assert.ok(mensagens.some((n) => n.startsWith("Ana Souza, ")), "uma mensagem de Ana");
  const antes = leitor.eventos.length;
  await servico.controle("POST", "mensagens", { conversationId: "cnv-familia", senderId: "usr-ana", content: "Chegou agora" });
  const chegou = (e) => e.vivo === "polite" && (e.texto ?? "").includes("Chegou agora");
  // On a loaded machine the message itself may take a while: wait for it, then for its announcement.
  await ate(() => js("return document.querySelector('.mensagens')?.textContent.includes('Chegou agora');"), 60_000, "a mensagem nova");
  await leitor.esperarEvento(chegou, { desde: antes, ms: 45_000, nome: "a mensagem nova falada" });
  await app.teclar("Control", "i");
  await ate(() => js("return !!document.querySelector('.painel');"), 10_000, "o painel");
  await telaSemControlesSemNome("painel");

  const desde = leitor.eventos.length;
  await clicar(".painel-chaves button, .painel-chaves label", "Silenciar notificações");
  const falado = (e) => e.vivo === "polite" && (e.texto ?? "").includes("Conversa silenciada");
  await leitor.esperarEvento(falado, { desde, ms: 15_000, nome: "o aviso falado" });
  await new Promise((r) => setTimeout(r, 1500));
  const vezes = leitor.eventos.slice(desde).filter((e) => falado(e) && e.evento === "object:text-changed:insert").length;
  assert.ok(vezes <= 1, `o aviso falado uma vez só (${vezes})`);

  // "Nova conversa": a modal dialog named by its title, with the focus inside; Esc gives it back.
  await app.teclar("Control", "n");
  await focoNoDialogo("Nova conversa");
  doc = await telaSemControlesSemNome("Nova conversa");
  const [nova] = achar(doc, (n) => n.papel === "dialog" && n.nome === "Nova conversa");
  assert.ok(nova.estados.includes("modal"), "Nova conversa é modal");
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.modal');"), 5_000, "Nova conversa fechada");

  // Settings: named switches described by their explanation, exception buttons named by their rows, and Tab
  // kept inside.
  await app.teclar("Control", ",");
  await focoNoDialogo("Configurações");
  await ate(() => js("return document.querySelectorAll('.ajuste.privacidade').length === 3;"), 10_000, "as regras de privacidade");
  doc = await telaSemControlesSemNome("configurações");
  const chave = achar(doc, (n) => n.nome === "Som de mensagem nova")[0];
  assert.ok(chave, "a chave do som");
  assert.equal(chave.descricao, "Toca quando chega mensagem em outra conversa com a janela aberta");
  const excecoes = achar(doc, (n) => n.papel === "push button" && /permitir/.test(n.nome)).map((n) => n.nome);
  assert.equal(new Set(excecoes).size, excecoes.length, `nomes repetidos: ${excecoes.join(" | ")}`);
  for (let i = 0; i < 40; i++) await app.teclar("Tab");
  await focoNoDialogo("Configurações");
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.modal');"), 5_000, "configurações fechadas");

  // The media viewer: a dialog "Foto", with the focus inside and a zoom button that says what it does.
  await app.teclar("Control", "i");
  await ate(() => clicar(".anexo-visual"), 20_000, "a foto da conversa");
  await focoNoDialogo("Foto");
  doc = await telaSemControlesSemNome("visualizador");
  const [foto] = achar(doc, (n) => n.papel === "dialog" && n.nome === "Foto");
  assert.ok(foto.estados.includes("modal"), "o visualizador é modal");
  assert.ok(achar(foto, (n) => n.nome === "100%, Tamanho da tela (0)").length === 1, "o botão do zoom");
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.visualizador');"), 5_000, "o visualizador fechado");
  // The focus is back where it was when the viewer opened: the composer.
  const depois = await leitor.foco();
  assert.deepEqual(depois[0], { papel: "entry", nome: "Escreva uma mensagem" });
});
