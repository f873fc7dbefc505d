// A conversation longer than the view holds (a window of a few pages) in the real window: it opens at its newest
// message, scrolling up reads it page by page down to its very first message while the pages farthest from the
// reader are let go, scrolling down reads them again in order up to the newest, a reply's quoted message that was
// let go is read again to be shown, and the document only ever holds the rows near the viewport.
import { test } from "node:test";
import assert from "node:assert/strict";
import { servicoEApp } from "./lib/servico_e_app.js";
import { PRIMEIRO_ID, mensagem, semear, textoDaLonga } from "./lib/armazem_da_pagina.js";
import { ate } from "./lib/esperar.js";

const TOTAL = 700;
const RESPOSTA = "Respondendo à quinta mensagem";

const { servico, app, entrar } = servicoEApp();

const js = (corpo, args = []) => app.executar(corpo, args);
const textos = () => js("return [...document.querySelectorAll('.mensagens .linha .bolha-texto')].map((e) => e.textContent);");
// The number n of each drawn message of the long conversation (textoDaLonga(n)), in document order.
const numeros = async () => (await textos()).map((t) => Number(/^Mensagem (\d+) /.exec(t)?.[1])).filter((n) => n > 0);
const seguidos = (ns) => ns.every((n, i) => i === 0 || n === ns[i - 1] + 1);

test("a 700-message conversation: up to its first message and down again with a bounded window, and a reply's message read again", async () => {
  await entrar();
  await semear(app, { mensagens: TOTAL });
  // The newest message replies to the fifth one.
  const quinta = PRIMEIRO_ID + 5;
  const resposta = {
    ...mensagem(PRIMEIRO_ID + TOTAL + 1, "cnv-longa", "usr-ana", RESPOSTA),
    replyTo: { id: quinta, senderId: "usr-ana", senderName: "Ana Souza", preview: textoDaLonga(5) },
  };
  assert.ok("ok" in (await app.chamar("ingerir", { msgs: [resposta], eu: "usr-demo", aberta: null, fonte: "sync" })));
  await app.abrirDocumento(); // the page starts again and reads the store
  await ate(
    () => js("return [...document.querySelectorAll('.linha-titulo')].some((e) => e.textContent === 'Conversa longa');"),
    40_000,
    "a conversa longa na lista",
  );
  await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa').click(); return true;");

  // It opens at the bottom, on the newest message.
  await ate(async () => (await textos()).includes(RESPOSTA), 20_000, "a mensagem mais nova");
  assert.ok(await js("const l = document.querySelector('.mensagens'); return l.scrollHeight - l.scrollTop - l.clientHeight < 80;"));
  // The replied message was never loaded: the reader is told to scroll up.
  await js("document.querySelector('.mensagens .bolha-resposta').click(); return true;");
  await ate(
    () => js("return [...document.querySelectorAll('.aviso-texto')].some((e) => e.textContent === 'Essa mensagem é mais antiga. Role para cima para carregar.');"),
    10_000,
    "o aviso da mensagem mais antiga",
  );

  // Scrolling to the top again and again: each time an older page comes in, until the start of the history.
  let maisDesenhadas = 0;
  let maisAlta = 0;
  const inicio = Date.now();
  for (;;) {
    const r = await js(`
      const l = document.querySelector('.mensagens');
      l.scrollTop = 0;
      return { fim: !!document.querySelector('.mensagens .nota-inicio'), linhas: l.querySelectorAll('.linha').length, altura: l.scrollHeight };`);
    maisDesenhadas = Math.max(maisDesenhadas, r.linhas);
    maisAlta = Math.max(maisAlta, r.altura);
    if (r.fim && (await textos()).includes(textoDaLonga(1))) break;
    if (Date.now() - inicio > 120_000) assert.fail(`o começo não chegou; desenhadas: ${(await textos()).slice(0, 3)}`);
    await new Promise((ok) => setTimeout(ok, 150));
  }
  const primeiras = await textos();
  assert.equal(primeiras[0], textoDaLonga(1));
  assert.deepEqual(primeiras.slice(0, 5), [1, 2, 3, 4, 5].map(textoDaLonga), "in order, oldest first");
  assert.ok(maisDesenhadas < 120, `only the rows near the viewport are drawn (${maisDesenhadas})`);

  // The view holds a window, not every message: the list is far shorter than the 701 rows, while a screen reader
  // still counts every message met, the first being the first.
  const linha = await js(`
    const ls = [...document.querySelectorAll('.mensagens [role="listitem"][aria-posinset]')];
    const alturas = [...document.querySelectorAll('.mensagens .grupo-da-linha')].map((g) => g.getBoundingClientRect().height);
    return { posicao: ls[0]?.getAttribute('aria-posinset'), total: ls[0]?.getAttribute('aria-setsize'), media: alturas.reduce((a, b) => a + b, 0) / alturas.length };`);
  assert.equal(linha.posicao, "1");
  assert.equal(linha.total, String(TOTAL + 1));
  assert.ok(maisAlta < (TOTAL + 1) * linha.media * 0.6, `a window of the history (${maisAlta} px, rows of ${linha.media.toFixed(0)} px)`);

  // Scrolling down again reads the pages let go, in order and without a gap, up to the newest message.
  const vistas = new Set();
  const descida = Date.now();
  for (;;) {
    const ns = await numeros();
    assert.ok(seguidos(ns), `rows in order without a gap: ${ns.join(" ")}`);
    ns.forEach((n) => vistas.add(n));
    if ((await textos()).includes(RESPOSTA)) break;
    if (Date.now() - descida > 120_000) assert.fail(`o fim não chegou; desenhadas: ${ns.slice(-3)}`);
    await js("const l = document.querySelector('.mensagens'); l.scrollTop += l.clientHeight * 3; return true;");
    await new Promise((ok) => setTimeout(ok, 150));
  }
  assert.ok(vistas.has(TOTAL), "the last message before the reply was drawn on the way down");
  await ate(() => js("return !document.querySelector('.ir-fim');"), 10_000, "a lista no fim, sem o botão de descer");

  // The replied message was let go on the way down: it is read again and shown.
  assert.ok(!(await js(`return !!document.querySelector('.linha[data-id="${quinta}"]');`)));
  await js("[...document.querySelectorAll('.mensagens .bolha-resposta')].at(-1).click(); return true;");
  await ate(() => js(`return !!document.querySelector('.linha[data-id="${quinta}"]');`), 10_000, "a mensagem respondida");
  await ate(
    () => js(`const r = document.querySelector('.linha[data-id="${quinta}"]').getBoundingClientRect(); const l = document.querySelector('.mensagens').getBoundingClientRect(); return r.top >= l.top && r.bottom <= l.bottom;`),
    10_000,
    "a mensagem respondida à vista",
  );
  assert.ok(seguidos(await numeros()), "the pages around it, in order");

  // From there the bottom button reads the newest page again.
  await ate(() => js("return !!document.querySelector('.ir-fim');"), 10_000, "o botão de descer");
  await js("document.querySelector('.ir-fim').click(); return true;");
  await ate(async () => (await textos()).includes(RESPOSTA), 10_000, "a mensagem mais nova de novo");
  await ate(() => js("const l = document.querySelector('.mensagens'); return l.scrollHeight - l.scrollTop - l.clientHeight < 80;"), 10_000, "a lista no fim");
});
