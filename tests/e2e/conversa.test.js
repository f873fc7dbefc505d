// The conversation view in the real application against the local service: a group opens with its stored
// messages grouped under a day separator, the header and the info panel describe it, a reply and a reaction go to
// the service and come back as bubbles, a reply's strip jumps to the replied message, and new messages arrive.
import { test } from "node:test";
import assert from "node:assert/strict";
import { servicoEApp } from "./lib/servico_e_app.js";
import { ate } from "./lib/esperar.js";

const { servico, app, entrar } = servicoEApp();

const js = (corpo, args = []) => app.executar(corpo, args);

// The rows of the message list as {texto, minha, inicio, nome, reacoes, resposta}.
const linhas = () =>
  js(`return [...document.querySelectorAll('.mensagens .linha:not(.linha-digitando)')].map((l) => ({
    id: l.getAttribute('data-id'),
    texto: l.querySelector('.bolha-texto')?.textContent ?? null,
    minha: l.classList.contains('minha'),
    inicio: l.classList.contains('inicio'),
    nome: l.querySelector('.bolha-nome')?.textContent ?? null,
    reacoes: [...l.querySelectorAll('.reacao')].map((r) => r.textContent + (r.classList.contains('minha') ? '*' : '')),
    resposta: l.querySelector('.bolha-resposta .resposta-nome')?.textContent ?? null,
  }));`);
const linhaCom = async (inicio) => (await linhas()).find((l) => l.texto?.startsWith(inicio));
// Clicks the hover-bar button titled `titulo` of the bubble whose text starts with `inicio`.
const acaoNaBolha = (inicio, titulo) =>
  js(
    `const l = [...document.querySelectorAll('.mensagens .linha')].find((e) => e.querySelector('.bolha-texto')?.textContent.startsWith(arguments[0]));
     const b = l?.querySelector('.bolha-acoes button[title="' + arguments[1] + '"]');
     if (!b) return false;
     b.click();
     return true;`,
    [inicio, titulo],
  );

const digitar = (seletor, texto) => app.digitar(seletor, texto);

test("a group conversation shows its stored messages, replies, reacts, jumps to a reply and receives", async () => {
  await entrar();
  await ate(
    () => js("return [...document.querySelectorAll('.linha-titulo')].some((e) => e.textContent === 'Família');"),
    20_000,
    "a Família na lista",
  );
  await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Família').click(); return true;");

  // The stored messages, oldest first; each sender starts a group with the name; own bubbles on the right.
  await ate(async () => (await linhaCom("A mesa de domingo")) != null, 15_000, "as mensagens da Família");
  const l = await linhas();
  const textos = l.filter((x) => x.texto).map((x) => x.texto);
  assert.deepEqual(textos, ["Quem vem no domingo?", "Eu vou!", "Eu também.", "A mesa de domingo passado"]);
  assert.equal((await linhaCom("Quem vem")).nome, "Carla Dias");
  assert.equal((await linhaCom("Eu vou")).nome, "Bruno Lima");
  const minha = await linhaCom("Eu também");
  assert.equal(minha.minha, true);
  assert.equal(minha.nome, null);
  assert.ok(await js("return !!document.querySelector('.mensagens .dia span')?.textContent;"), "um separador de dia");
  assert.ok(await js("return !!document.querySelector('.mensagens .anexos-1');"), "a grade da foto");

  // The header: title and the members' first names, the user as "Você".
  assert.equal(await js("return document.querySelector('.conversa-topo .topo-titulo').textContent;"), "Família");
  assert.equal(await js("return document.querySelector('.conversa-topo .topo-sub').textContent;"), "Você, Ana, Bruno, Carla");

  // A text typed in the composer goes out and comes back as the user's own bubble, confirmed by the service.
  await digitar(".compositor-texto", "Eu levo o bolo\uE007");
  const enviada = await ate(async () => {
    const x = await linhaCom("Eu levo o bolo");
    return x?.id ? x : null;
  }, 20_000, "o texto enviado e confirmado");
  assert.equal(enviada.minha, true);
  assert.equal(await js("return document.querySelector('.compositor-texto').value;"), "");

  // "Responder" puts the message into the composer's context strip; cancelling clears it.
  assert.equal(await acaoNaBolha("Quem vem", "Responder"), true);
  await ate(() => js("return !!document.querySelector('.compositor-contexto');"), 5000, "a faixa da resposta no compositor");
  await js("document.querySelector('.compositor-contexto button').click(); return true;");
  await ate(async () => !(await js("return !!document.querySelector('.compositor-contexto');")), 5000, "a faixa fechada");

  // A reply typed after "Responder" goes out with its strip and comes back confirmed.
  assert.equal(await acaoNaBolha("Quem vem", "Responder"), true);
  await ate(() => js("return !!document.querySelector('.compositor-contexto');"), 5000, "a faixa da resposta de novo");
  await digitar(".compositor-texto", "Levo o refrigerante\uE007");
  const minhaResposta = await ate(async () => {
    const x = await linhaCom("Levo o refrigerante");
    return x?.id ? x : null;
  }, 20_000, "a resposta enviada e confirmada");
  assert.equal(minhaResposta.resposta, "Carla Dias");
  assert.equal(await js("return !!document.querySelector('.compositor-contexto');"), false);

  // A reply from Ana to Carla's question arrives with its strip.
  const pergunta = await linhaCom("Quem vem");
  await servico.controle("POST", "mensagens", { conversationId: "cnv-familia", senderId: "usr-ana", content: "Eu também vou", replyToMessageId: Number(pergunta.id) });
  const resposta = await ate(async () => linhaCom("Eu também vou"), 15_000, "a resposta da Ana");
  assert.equal(resposta.resposta, "Carla Dias");

  // The reply strip scrolls to the replied message and highlights it.
  await js(
    "[...document.querySelectorAll('.mensagens .linha')].find((e) => e.querySelector('.bolha-texto')?.textContent.startsWith('Eu também vou')).querySelector('.bolha-resposta').click(); return true;",
  );
  await ate(
    () => js("return document.querySelector('.mensagens .linha.destaque .bolha-texto')?.textContent === 'Quem vem no domingo?';"),
    5000,
    "o destaque na mensagem respondida",
  );

  // A reaction from the quick picker is stored by the service and drawn as the user's own pill.
  assert.equal(await acaoNaBolha("Eu vou", "Reagir"), true);
  await js(
    "[...document.querySelectorAll('.mensagens .linha')].find((e) => e.querySelector('.bolha-texto')?.textContent.startsWith('Eu vou')).querySelector('.reacao-opcao').click(); return true;",
  );
  await ate(async () => (await linhaCom("Eu vou"))?.reacoes.join() === "👍*", 10_000, "a reação 👍 na mensagem do Bruno");
  // The same emoji again takes the reaction away.
  await js(
    "[...document.querySelectorAll('.mensagens .linha')].find((e) => e.querySelector('.bolha-texto')?.textContent.startsWith('Eu vou')).querySelector('.reacao').click(); return true;",
  );
  await ate(async () => (await linhaCom("Eu vou"))?.reacoes.length === 0, 10_000, "a reação retirada");

  // A new message from Ana arrives at the bottom of the open conversation.
  await servico.controle("POST", "mensagens", { conversationId: "cnv-familia", senderId: "usr-ana", content: "Combinado, *até domingo*" });
  await ate(async () => {
    const todas = await linhas();
    return todas[todas.length - 1]?.texto === "Combinado, até domingo";
  }, 15_000, "a mensagem nova no fim");
  assert.equal(await js("return [...document.querySelectorAll('.mensagens .linha .bolha-texto')].pop().querySelector('.b')?.textContent;"), "até domingo");

  // The info panel lists the owner first, then the admin (the user, as "Você"), then the members by name.
  await js("document.querySelector('.conversa-topo .topo-botoes .botao-icone').click(); return true;");
  await ate(() => js("return document.querySelector('.painel .painel-titulo')?.textContent === 'Dados do grupo';"), 5000, "o painel");
  const membros = await ate(async () => {
    const m = await js("return [...document.querySelectorAll('.painel-membro .membro-nome')].map((e) => e.textContent);");
    return m.length === 4 ? m : null;
  }, 10_000, "os quatro participantes");
  assert.deepEqual(membros, ["Ana Souza", "Você", "Bruno Lima", "Carla Dias"]);
  assert.equal(await js("return document.querySelector('.painel-sub').textContent;"), "Grupo · 4 participantes");
});
