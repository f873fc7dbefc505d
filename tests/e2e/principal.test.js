// The main window in the real application against the local service: after pairing, the conversation list
// shows the stored conversations with their previews and folder tab; a new message moves its preview and the
// rail badge; the search narrows the rows; the shortcuts open a conversation and "Nova conversa".
import { test } from "node:test";
import assert from "node:assert/strict";
import { servicoEApp } from "./lib/servico_e_app.js";
import { ate } from "./lib/esperar.js";

const { servico, app, entrar } = servicoEApp();

const js = (corpo, args = []) => app.executar(corpo, args);
const titulos = () => js("return [...document.querySelectorAll('.lista-rolagem .linha-da-lista:not(.linha-arquivadas) .linha-titulo')].map((e) => e.textContent);");
const linhaDe = (titulo) =>
  js(
    `const l = [...document.querySelectorAll('.lista-rolagem .linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === arguments[0]);
     return l ? { previa: l.querySelector('.linha-previa')?.textContent ?? null, contador: l.querySelector('.linha-contador')?.textContent ?? null, ativa: l.classList.contains('ativo') } : null;`,
    [titulo],
  );
// A key press as the window sees it.
const tecla = (key, mods = {}) =>
  js("window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...arguments[0] })); return true;", [
    { key, ...mods },
  ]);
const digitar = (seletor, texto) => app.digitar(seletor, texto);

test("the signed-in window lists the stored conversations and follows new messages, search and shortcuts", async () => {
  await entrar();

  // The list shows the five conversations of the store, the welcome pane greets the user by first name.
  const nomes = await ate(async () => {
    const t = await titulos();
    return t.length === 5 ? t : null;
  }, 20_000, "as cinco conversas na lista");
  assert.deepEqual([...nomes].sort(), ["Ana Souza", "Bruno Lima", "Família", "Novidades Quorla", "Padaria Central"]);
  assert.equal(await js("return document.querySelector('.bv-titulo').firstChild.textContent;"), "Olá, Você.");
  assert.equal((await linhaDe("Bruno Lima")).previa, "Recebi, obrigado!");
  assert.equal((await linhaDe("Família")).previa, "Ana: 📷 A mesa de domingo passado");
  // The first sync brings each conversation with its unread count and its messages in one page: the counters
  // are the service's, not counted twice.
  const contadores = {};
  for (const t of nomes) contadores[t] = (await linhaDe(t)).contador;
  assert.deepEqual(contadores, {
    "Ana Souza": "2", "Bruno Lima": null, "Família": "1", "Novidades Quorla": "2", "Padaria Central": "1",
  });

  // The tab bar holds the four filters and the service's folder.
  const abas = await ate(async () => {
    const a = await js("return [...document.querySelectorAll('.lista-aba')].map((e) => e.textContent);");
    return a.length > 4 ? a : null;
  }, 10_000, "a aba da pasta");
  assert.deepEqual(abas.slice(0, 4), ["Tudo", "Não lidas", "Grupos", "Fixadas"]);

  // A message from Ana reaches her row, with its unread counter and the rail badge.
  const antes = Number((await js("return document.querySelector('.trilho-selo')?.textContent ?? '0';")) || 0);
  await servico.controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: "Oi do *e2e* ||segredo||" });
  const ana = await ate(async () => {
    const l = await linhaDe("Ana Souza");
    return l?.previa === "Oi do e2e ▒▒▒▒▒" ? l : null;
  }, 15_000, "a prévia nova da Ana");
  assert.ok(Number(ana.contador) >= 1);
  assert.equal(await titulos().then((t) => t[0]), "Ana Souza");
  const depois = Number(await js("return document.querySelector('.trilho-selo')?.textContent ?? '0';"));
  assert.ok(depois >= Math.max(antes, 1), `selo ${antes} -> ${depois}`);

  // The search folds accents and narrows the rows; clearing it brings them back.
  await tecla("k", { ctrlKey: true });
  assert.equal(await js("return document.activeElement === document.querySelector('.lista-busca input');"), true);
  await digitar(".lista-busca input", "familia");
  await ate(async () => (await titulos()).join() === "Família", 5000, "só a Família na busca");
  await digitar(".lista-busca input", "zzz");
  await ate(() => js("return document.querySelector('.lista-vazia p')?.textContent === 'Nada encontrado para “familiazzz”.';"), 5000, "a busca sem resultado");
  await js("document.querySelector('.lista-limpar').click(); return true;");
  await ate(async () => (await titulos()).length === 5, 5000, "a lista inteira de volta");

  // Alt+↓ from no open conversation opens the first one.
  await js("document.activeElement.blur(); return true;");
  await tecla("ArrowDown", { altKey: true });
  await ate(async () => (await linhaDe("Ana Souza"))?.ativa, 5000, "a primeira conversa aberta");
  // Escape while a text field has the focus leaves the conversation open; outside one it closes it.
  await js("document.querySelector('.lista-busca input').focus(); return true;");
  await tecla("Escape");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await linhaDe("Ana Souza")).ativa, true);
  await js("document.activeElement.blur(); return true;");
  await tecla("Escape");
  await ate(async () => !(await linhaDe("Ana Souza")).ativa && (await js("return !!document.querySelector('.boas-vindas');")), 5000, "a conversa fechada");

  // Ctrl+N opens "Nova conversa"; a search finds Carla; choosing her opens the direct conversation.
  await tecla("n", { ctrlKey: true });
  await ate(() => js("return document.querySelector('[role=dialog] h2')?.textContent === 'Nova conversa';"), 5000, "o diálogo");
  assert.match(await js("return document.querySelector('.nc-dica').textContent;"), /Procure pelo nome/);
  await digitar(".nc-busca input", "carla");
  await ate(() => js("return [...document.querySelectorAll('.nc-nome')].some((e) => e.textContent === 'Carla Dias');"), 10_000, "a Carla nos resultados");
  await js("[...document.querySelectorAll('.nc-pessoa')].find((e) => e.querySelector('.nc-nome').textContent === 'Carla Dias').click(); return true;");
  await ate(async () => !(await js("return !!document.querySelector('[role=dialog]');")) && (await linhaDe("Carla Dias"))?.ativa, 10_000, "a conversa com a Carla aberta");
});

// A large account: the list is read in windows after the first rows are drawn. Once it is whole, it holds every
// stored conversation once, in the store's order, with the archived count and the rail badge of the whole store,
// and a message that came meanwhile in its place; the neighbour shortcut works at its far end.
test("a large account's list comes whole, in order, after its first rows", async () => {
  const N = 1500;
  const instante = (n) => new Date(Date.UTC(2026, 9, 1) + n * 60_000).toISOString();
  const lista = Array.from({ length: N }, (_, i) => ({
    id: `cnv-grande-${i}`, type: "DIRECT", title: `Grande ${i}`, peerId: "usr-ana", createdAt: instante(0), updatedAt: instante(i),
    // The oldest come in the last window: three unread, two of them archived.
    unreadCount: i < 3 ? 1 : 0, isArchived: i < 2,
  }));
  for (let i = 0; i < N; i += 500) assert.ok("ok" in (await app.chamar("gravar_conversas", { lista: lista.slice(i, i + 500) })));
  await app.abrirDocumento("app://localhost/index.html?grande=1");
  await ate(async () => (await titulos()).length > 5, 20_000, "as primeiras linhas");
  await servico.controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: "Chegou no meio" });
  await ate(() => js("return document.querySelector('.linha-arquivadas .linha-quantas')?.textContent === '2';"), 30_000, "a contagem das arquivadas");
  await ate(async () => (await linhaDe("Ana Souza"))?.previa === "Chegou no meio", 15_000, "a mensagem que chegou no meio");

  const noArmazem = (await app.chamar("conversas")).ok;
  const esperadas = noArmazem.filter((c) => !c.isArchived).map((c) => c.id);
  const selo = noArmazem.filter((c) => !c.isArchived && !c.isMuted && c.unreadCount > 0).length;
  assert.equal(await js("return document.querySelector('.trilho-selo')?.textContent;"), String(selo));
  // The rows, by their place in the list, scrolling through it.
  const vistas = await app.executarAssincrono(`
    const pronto = arguments[0];
    const r = document.querySelector('.lista-rolagem');
    const porIndice = {};
    r.scrollTop = 0;
    const passo = () => requestAnimationFrame(() => requestAnimationFrame(() => {
      for (const it of r.querySelectorAll('.lista-item')) porIndice[it.dataset.index] = it.querySelector('[data-conversa]').dataset.conversa;
      if (r.scrollTop + r.clientHeight >= r.scrollHeight - 1) return pronto(porIndice);
      r.scrollTop += r.clientHeight - 40;
      passo();
    }));
    passo();`);
  const ids = Object.keys(vistas).map(Number).sort((a, b) => a - b).map((i) => vistas[i]);
  assert.equal(Object.keys(vistas).length, esperadas.length);
  assert.deepEqual(ids, esperadas);

  // At the far end: the last row opened, Alt+↑ opens the one before it.
  await js(`document.querySelector('[data-conversa="${esperadas.at(-1)}"]').click(); return true;`);
  await ate(() => js("return document.querySelector('.linha-da-lista.ativo')?.dataset.conversa;").then((id) => id === esperadas.at(-1)), 5000, "a última aberta");
  await js("document.activeElement.blur(); return true;");
  await tecla("ArrowUp", { altKey: true });
  await ate(() => js("return document.querySelector('.linha-da-lista.ativo')?.dataset.conversa;").then((id) => id === esperadas.at(-2)), 5000, "a penúltima aberta");
});
