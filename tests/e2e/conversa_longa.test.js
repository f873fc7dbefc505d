// A conversation longer than one store answer (which holds at most 500 messages) in the real window: it opens at
// its newest message, scrolling up reads it page by page down to its very first message, and the document only
// ever holds the rows near the viewport.
import { test } from "node:test";
import assert from "node:assert/strict";
import { servicoEApp } from "./lib/servico_e_app.js";
import { semear, textoDaLonga } from "./lib/armazem_da_pagina.js";
import { ate } from "./lib/esperar.js";

const TOTAL = 700;

const { servico, app, entrar } = servicoEApp();

const js = (corpo, args = []) => app.executar(corpo, args);
const textos = () => js("return [...document.querySelectorAll('.mensagens .linha .bolha-texto')].map((e) => e.textContent);");

test("scrolling up a 700-message conversation reaches its first message with only nearby rows drawn", async () => {
  await entrar();
  await semear(app, { mensagens: TOTAL });
  await app.abrirDocumento(); // the page starts again and reads the store
  await ate(
    () => js("return [...document.querySelectorAll('.linha-titulo')].some((e) => e.textContent === 'Conversa longa');"),
    40_000,
    "a conversa longa na lista",
  );
  await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa').click(); return true;");


  // It opens at the bottom, on the newest message.
  await ate(async () => (await textos()).includes(textoDaLonga(TOTAL)), 20_000, "a mensagem mais nova");
  assert.ok(await js("const l = document.querySelector('.mensagens'); return l.scrollHeight - l.scrollTop - l.clientHeight < 80;"));

  // Scrolling to the top again and again: each time an older page comes in, until the start of the history.
  let maisDesenhadas = 0;
  const inicio = Date.now();
  for (;;) {
    const r = await js(`
      const l = document.querySelector('.mensagens');
      l.scrollTop = 0;
      return { fim: !!document.querySelector('.mensagens .nota-inicio'), linhas: l.querySelectorAll('.linha').length };`);
    maisDesenhadas = Math.max(maisDesenhadas, r.linhas);
    if (r.fim && (await textos()).includes(textoDaLonga(1))) break;
    if (Date.now() - inicio > 120_000) assert.fail(`o começo não chegou; desenhadas: ${(await textos()).slice(0, 3)}`);
    await new Promise((ok) => setTimeout(ok, 150));
  }
  const primeiras = await textos();
  assert.equal(primeiras[0], textoDaLonga(1));
  assert.deepEqual(primeiras.slice(0, 5), [1, 2, 3, 4, 5].map(textoDaLonga), "in order, oldest first");
  assert.ok(maisDesenhadas < 120, `only the rows near the viewport are drawn (${maisDesenhadas})`);

  // Every stored message was loaded: the rows are counted by the list's height, not by drawn rows.
  const carregadas = await js("return document.querySelector('.mensagens-janela').style.height;");
  assert.ok(parseFloat(carregadas) > TOTAL * 30, `a list as tall as ${TOTAL} rows (${carregadas})`);

  // Back at the bottom, the newest message is drawn again.
  await js("document.querySelector('.mensagens').scrollTop = 1e9; return true;");
  await ate(async () => (await textos()).includes(textoDaLonga(TOTAL)), 10_000, "a mensagem mais nova de novo");
});
