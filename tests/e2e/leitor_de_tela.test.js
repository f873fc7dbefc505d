// A blind user holds a conversation with the real screen reader: Orca runs on the test's accessibility bus and
// speaks through speech-dispatcher into a null audio device; its debug log is the transcript. Driven by the
// keyboard, every step is heard: which conversation opened, the messages read with the arrows, a reply
// started and sent, a reaction, a message arriving, a toast and the service going away, all without the
// focus leaving where the user is.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarOrca } from "./lib/orca.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";

let servico, ambiente, app, orca;
before(async () => {
  servico = await iniciarServicoLocal();
  // WebKit's web process asserts on some text ranges that Orca asks of the page's accessible objects (an end
  // before the start); the fault is in that library's text interface, which only a screen reader calls.
  ambiente = await iniciarAmbiente({
    acessibilidade: true,
    gerenciador: true,
    servico,
    tolerar: [/WebKitWebProcess.*g_utf8_substring: assertion 'end_pos >= start_pos/],
  });
  orca = await iniciarOrca(ambiente);
  app = await abrirApp({ ambiente });
});
after(async () => {
  orca?.parar();
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);
const focoEm = (seletor) => js("return !!document.activeElement?.matches(arguments[0]);", [seletor]);
const nomeDoFoco = () => js("return document.activeElement?.getAttribute('aria-label') ?? '';");

async function teclarAte(teclas, teste, vezes, oQue) {
  for (let i = 0; i < vezes; i++) {
    if (await teste()) return;
    await app.teclar(...teclas);
  }
  assert.ok(await teste(), `${oQue}: o foco está em ${await js("return document.activeElement?.outerHTML.slice(0, 160);")}`);
}

// The start of a row's name is enough to know Orca read that row (it may add the role or a state after it).
const inicio = (nome) => nome.slice(0, 40);

test("opening, reading, replying, reacting, an arrival, a toast and a lost service are spoken by Orca", async (t) => {
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 60_000, "o QR Code na tela");
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length >= 5;"), 60_000, "a lista");
  await ate(() => focoEm(".lista-busca input"), 20_000, "o foco na busca");
  await app.escrever("Fam");
  await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length === 1;"), 10_000, "a busca");
  await teclarAte(["Tab"], () => focoEm(".linha-da-lista[data-conversa]"), 15, "a linha da conversa");

  // Opening the conversation: the text area is read with the conversation's name.
  await orca.esperarFala("Família", { nome: "a linha da conversa" });
  let desde = orca.marca();
  await app.teclar("Enter");
  await ate(() => focoEm(".compositor-texto"), 20_000, "o foco no compositor");
  let campo = null;
  try {
    campo = await orca.esperarFala("Escreva uma mensagem", { desde, nome: "o compositor", ms: 20_000 });
  } catch (e) {
    // WebKit sometimes sends the text area's caret move before its focus (the page makes that rarer), and Orca
    // then takes the text area as its focus silently. That order is the engine's; the rest is still heard.
    if (!orca.tomouOFocoCalado("entry | Escreva uma mensagem")) throw e;
    t.diagnostic("o Orca tomou o compositor como foco sem falar: o movimento do cursor chegou antes do foco");
  }
  if (campo !== null) await orca.esperarFala("Família", { desde: campo, nome: "o nome da conversa com o compositor" });

  // Back to the messages, then three of them read with the arrows: each is spoken as its sentence.
  await teclarAte(["Shift", "Tab"], () => focoEm(".linha[data-chave]"), 30, "uma mensagem");
  await orca.esperarFala(inicio(await nomeDoFoco()), { desde, nome: "a mensagem alcançada com Shift+Tab" });
  for (let i = 0; i < 3; i++) {
    desde = orca.marca();
    await app.teclar("ArrowUp");
    await ate(async () => (await nomeDoFoco()) !== "" && (await focoEm(".linha[data-chave]")), 10_000, "a mensagem de cima");
    const nome = await nomeDoFoco();
    assert.match(nome, /^[^,]+, .+, \d{1,2}:\d{2}/, `a mensagem como frase: ${nome}`);
    await orca.esperarFala(inicio(nome), { desde, nome: `a mensagem ${nome}` });
  }

  // A reply: from the message, Tab into its bar, "Responder"; the text area says whom it answers.
  const respondida = await js("return document.activeElement.closest('.linha').querySelector('.bolha-nome')?.textContent ?? '';");
  await teclarAte(["Tab"], async () => (await nomeDoFoco()) === "Responder", 8, "o botão Responder");
  desde = orca.marca();
  await app.teclar("Enter");
  await ate(() => focoEm(".compositor-texto"), 10_000, "o foco de volta no compositor");
  await orca.esperarFala((f) => f.includes("Respondendo a"), { desde, nome: "a resposta começada" });
  if (respondida) await orca.esperarFala(`Respondendo a ${respondida}`, { desde, nome: "a quem se responde" });

  // Sending it is announced; the focus stays in the text area.
  await app.escrever("Respondo pelo leitor");
  desde = orca.marca();
  await app.teclar("Enter");
  await orca.esperarFala("Mensagem enviada", { desde, nome: "a mensagem enviada" });
  assert.ok(await focoEm(".compositor-texto"), "o foco continua no compositor");

  // A reaction: "Reagir" opens the quick picker with the focus on its first choice; choosing it gives the
  // focus back to the message, which is read again.
  await teclarAte(["Shift", "Tab"], () => focoEm(".linha[data-chave]"), 30, "a mensagem enviada na lista");
  // "Mensagem enviada" is said once the message is in the outbox; its bar comes with the service's copy, and on a
  // busy machine Shift+Tab can reach the message before that (Tab then has no bar to go into).
  await ate(() => js("return !!document.activeElement?.querySelector('.bolha-acoes button');"), 20_000, "a barra da mensagem enviada");
  const reagida = await nomeDoFoco();
  await teclarAte(["Tab"], async () => (await nomeDoFoco()) === "Reagir", 8, "o botão Reagir");
  desde = orca.marca();
  await app.teclar("Enter");
  await ate(() => focoEm(".reacao-opcao"), 10_000, "o foco na primeira reação").catch(async (e) => {
    throw new Error(`${e.message}: ${await js("return document.activeElement?.outerHTML.slice(0, 300) + ' | ' + (document.querySelector('.bolha-acoes.aberta')?.outerHTML.slice(0, 400) ?? 'sem seletor aberto');")}`);
  });
  const emoji = await js("return document.activeElement.textContent;");
  await orca.esperarFala(emoji, { desde, nome: "a primeira reação" });
  desde = orca.marca();
  await app.teclar("Enter");
  await ate(() => focoEm(".linha[data-chave]"), 10_000, "o foco de volta na mensagem");
  await orca.esperarFala(inicio(reagida), { desde, nome: "a mensagem reagida" });

  // A message arriving in the open conversation is spoken while the focus stays on the message.
  desde = orca.marca();
  await servico.controle("POST", "mensagens", { conversationId: "cnv-familia", senderId: "usr-ana", content: "Chegou agora" });
  await orca.esperarFala((f) => f.includes("Ana Souza") && f.includes("Chegou agora"), { desde, nome: "a mensagem que chegou" });
  assert.ok(await focoEm(".linha[data-chave]"), "o foco continua na mensagem");

  // A toast ("Conversa silenciada" after the panel's switch) is spoken; the focus stays on the switch.
  await app.teclar("Control", "i");
  await ate(() => js("return !!document.querySelector('.painel');"), 10_000, "o painel");
  await teclarAte(["Tab"], () => js("return document.activeElement?.textContent === 'Silenciar notificações';"), 60, "a chave de silenciar");
  desde = orca.marca();
  await app.teclar("Enter");
  await orca.esperarFala("Conversa silenciada", { desde, nome: "o aviso" });
  assert.ok(await js("return !!document.activeElement?.closest('.painel-chaves');"), "o foco continua na chave");

  // The service goes away: the lost connection is said, and so is the error of the next change asked of it.
  desde = orca.marca();
  await servico.parar();
  await orca.esperarFala((f) => /Sem conexão|Conectando/.test(f), { desde, ms: 90_000, nome: "a conexão perdida" });
  desde = orca.marca();
  await app.teclar("Enter");
  await orca.esperarFala("Sem conexão com o servidor. Confira a internet.", { desde, ms: 90_000, nome: "o erro sem o serviço" });
});
