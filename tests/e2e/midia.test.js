// View-once and channel views in the real application against the local service: a received view-once photo
// opens once full-window and then reads "Aberta"; the rows of a channel seen in the window are counted once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { servicoEApp } from "./lib/servico_e_app.js";
import { ate } from "./lib/esperar.js";

const { servico, app, entrar } = servicoEApp();

const js = (corpo, args = []) => app.executar(corpo, args);
const clicar = (seletor, texto = null) =>
  js(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.textContent.includes(arguments[1]));
     if (!el) return false; el.click(); return true;`,
    [seletor, texto],
  );
const rotuloDaUmaVez = () => js("return document.querySelector('.uma-vez')?.textContent ?? null;");

test("a view-once photo opens once, and channel rows are counted once", async () => {
  await entrar();

  // Ana sends a view-once photo; its bubble offers it once.
  await ate(() => clicar(".linha-da-lista", "Ana Souza"), 20_000, "a conversa da Ana");
  await servico.controle("POST", "mensagens", {
    conversationId: "cnv-ana", senderId: "usr-ana", type: "IMAGE", viewOnce: true,
    attachments: [{ id: "f070-0001", type: "IMAGE", mimeType: "image/png", fileName: "mesa.png",
      url: `${servico.origem}/midia/f070-0001`, thumbnailUrl: null }],
  });
  await ate(async () => (await rotuloDaUmaVez()) === "1Foto · Toque para ver", 15_000, "o controle de visualização única");
  assert.ok(await js("return document.querySelector('.uma-vez').classList.contains('pode') && !document.querySelector('.uma-vez').disabled;"));

  await clicar(".uma-vez.pode");
  await ate(() => js("return !!document.querySelector('.uma-vez-tela img');"), 10_000, "a foto em tela cheia");
  assert.equal(await js("return document.querySelector('.uma-vez-tela img').getAttribute('src');"), `${servico.origem}/midia/f070-0001`);
  assert.equal(await js("return document.querySelector('.uma-vez-nota').textContent;"),
    "Visualização única: depois de fechar, não abre de novo.");
  await clicar(".uma-vez-fechar");
  await ate(() => js("return !document.querySelector('.uma-vez-tela');"), 5_000, "a tela fechada");
  await ate(async () => (await rotuloDaUmaVez()) === "1Aberta", 10_000, "o controle dizendo Aberta");
  assert.ok(await js("return document.querySelector('.uma-vez').disabled;"));

  // The channel's rows in view are counted in one request; opening it again counts nothing more.
  await servico.controle("DELETE", "pedidos");
  const vistas = async () => (await servico.pedidos()).filter((p) => p.caminho === "/v1/channels/cnv-novidades/views");
  await ate(() => clicar(".linha-da-lista", "Novidades Quorla"), 10_000, "o canal na lista");
  const [pedido] = await ate(async () => ((await vistas()).length ? vistas() : null), 10_000, "a contagem de vistas");
  assert.ok(pedido.corpo.messageIds.length >= 2, JSON.stringify(pedido.corpo));
  await clicar(".linha-da-lista", "Ana Souza");
  await new Promise((r) => setTimeout(r, 300));
  await clicar(".linha-da-lista", "Novidades Quorla");
  await new Promise((r) => setTimeout(r, 2000));
  assert.equal((await vistas()).length, 1);
});

test("Copiar in the viewer, by its button and by Ctrl+C, puts the photo on the clipboard", async () => {
  await ate(() => clicar(".linha-da-lista", "Família"), 20_000, "o grupo da família");
  await ate(() => clicar(".anexo-visual"), 15_000, "a foto da mesa");
  await ate(() => js("return !!document.querySelector('.visualizador');"), 10_000, "o visualizador");
  // Every toast shown from here on, however briefly.
  await js(`window.avisosVistos = [];
    new MutationObserver(() => {
      for (const a of document.querySelectorAll(".aviso")) {
        if (!a.dataset.visto) (a.dataset.visto = "1"), window.avisosVistos.push(a.querySelector(".aviso-texto")?.textContent);
      }
    }).observe(document.body, { subtree: true, childList: true });`);
  const avisos = () => js("return window.avisosVistos;");
  const copiada = async (n) => (await avisos()).filter((t) => t === "Foto copiada. É só colar onde quiser.").length >= n;
  const esperarCopia = (n) =>
    ate(() => copiada(n), 10_000, "o aviso da cópia").catch(async (e) => {
      throw new Error(`${e.message}; avisos: ${JSON.stringify(await avisos())}`);
    });

  await app.clicar(".visualizador-acoes button[title^='Copiar']");
  await esperarCopia(1);
  await app.teclar("Control", "c");
  await esperarCopia(2);
  assert.deepEqual((await avisos()).filter((t) => !t.startsWith("Foto copiada")), []);
});

