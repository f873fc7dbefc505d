// The real application driven by the keyboard alone (real key presses through the automation): from the
// signed-in window to a sent message, the settings and the media viewer opened and closed, the focus always
// where the user goes on.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";

let servico, app;
before(async () => {
  servico = await iniciarServicoLocal();
  app = await abrirApp({ gerenciador: true, servico }); // the window has the keyboard focus, as on a desktop
});
after(async () => {
  await app?.fechar();
  await servico?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);
const focoEm = (seletor) => js("return !!document.activeElement?.matches(arguments[0]);", [seletor]);
const focoDentro = (seletor) => js("return !!document.activeElement?.closest(arguments[0]);", [seletor]);

// Presses `teclas` until the focus is on `seletor`, at most `vezes` times.
async function teclarAte(teclas, seletor, vezes, oQue) {
  for (let i = 0; i < vezes; i++) {
    if (await focoEm(seletor)) return;
    await app.teclar(...teclas);
  }
  assert.ok(await focoEm(seletor), `${oQue}: o foco está em ${await js("return document.activeElement?.outerHTML.slice(0, 160);")}`);
}

test("pairing to a sent message, the settings and the viewer with the keyboard alone", async () => {
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length >= 5;"), 40_000, "a lista");

  // Signed in, the focus is in the list's search field: type, Tab to the row, Enter opens it.
  await ate(() => focoEm(".lista-busca input"), 10_000, "o foco na busca");
  await app.escrever("Fam");
  await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length === 1;"), 5_000, "a busca");
  await teclarAte(["Tab"], ".linha-da-lista[data-conversa]", 15, "a linha da conversa");
  await app.teclar("Enter");
  await ate(() => focoEm(".compositor-texto"), 10_000, "o foco no compositor");

  // A message typed and sent with Enter.
  await app.escrever("Oi pelo teclado");
  await app.teclar("Enter");
  await ate(
    () => js("return [...document.querySelectorAll('.linha.minha')].some((l) => l.textContent.includes('Oi pelo teclado'));"),
    10_000,
    "a mensagem enviada",
  );

  // Settings: the focus goes in, Tab stays in, Esc closes and gives the focus back to the composer.
  await app.teclar("Control", ",");
  await ate(() => focoDentro(".modal.ajustes"), 10_000, "o foco nas configurações");
  for (let i = 0; i < 25; i++) await app.teclar("Tab");
  assert.ok(await focoDentro(".modal.ajustes"), "Tab fica nas configurações");
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.modal');"), 5_000, "as configurações fechadas");
  assert.ok(await focoEm(".compositor-texto"), "o foco voltou ao compositor");

  // Back from the composer to the messages; the arrows move to the photo; its bar shows under the focus.
  await teclarAte(["Shift", "Tab"], ".linha", 30, "uma mensagem");
  for (let i = 0; i < 30 && !(await js("return !!document.activeElement.querySelector('.anexo-visual');")); i++) {
    await app.teclar("ArrowUp");
  }
  assert.ok(await js("return !!document.activeElement.querySelector('.anexo-visual');"), "a mensagem com a foto");
  assert.equal(await js("return getComputedStyle(document.activeElement.querySelector('.bolha-acoes')).display;"), "flex");
  await teclarAte(["Tab"], ".anexo-visual", 6, "a foto");

  // The viewer: the focus goes in; "+" zooms, Esc resets the zoom, a second Esc closes; the focus is back on
  // the photo.
  await app.teclar("Enter");
  await ate(() => focoDentro(".visualizador"), 10_000, "o foco no visualizador");
  await app.teclar("+");
  assert.equal(await js("return document.querySelector('.visualizador-zoom').textContent;"), "140%");
  await app.teclar("Escape");
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.visualizador');"), 5_000, "o visualizador fechado");
  assert.ok(await focoEm(".anexo-visual"), "o foco voltou à foto");

  // Esc outside a text field closes the conversation; the focus goes to its row in the list.
  await app.teclar("Escape");
  await ate(() => js("return !document.querySelector('.compositor');"), 5_000, "a conversa fechada");
  await ate(() => focoEm(".linha-da-lista[data-conversa]"), 5_000, "o foco na linha da conversa");
});
