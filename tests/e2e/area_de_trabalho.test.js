// The program on the desktop's own parts: the keyboard's quit and close keys, a desktop with no tray at all,
// notifications shown by a real notification server (dunst) and clicked, the urgency mark, the keyring's unlock
// prompt and a session bus with no keyring, and spelling in the composer.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { iniciarAmbiente, raiz } from "./lib/ambiente.js";
import { abrirApp } from "./lib/app.js";
import {
  esperarQue, iniciarDireto, janelasDoApp, janelasVisiveis, minimizada, pedirFechamento, propriedadeX,
} from "./lib/janelas.js";
import { iniciarObservador } from "./lib/observador.js";
import { iniciarLeitor } from "./lib/leitor.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { ate } from "./lib/esperar.js";

const umaJanela = (ambiente) =>
  esperarQue(() => janelasVisiveis(ambiente).length === 1 && janelasVisiveis(ambiente)[0], 30000, "janela visível");

const urgente = (ambiente, janela) => /urgency/i.test(propriedadeX(ambiente, janela, "WM_HINTS"));
const teclas = (ambiente, janela, combinacao) =>
  execFileSync("xdotool", ["windowactivate", "--sync", janela, "key", "--clearmodifiers", combinacao], { env: ambiente.env });

test("Ctrl+W acts as the close button and Ctrl+Q quits with code 0; the tray item names the installed icon", async () => {
  const ambiente = await iniciarAmbiente({ gerenciador: true, webdriver: false });
  // The application's icon installed in the user's icon theme, as a package installs it in the system's.
  const apps = path.join(ambiente.env.XDG_DATA_HOME, "icons/hicolor/128x128/apps");
  fs.mkdirSync(apps, { recursive: true });
  fs.copyFileSync(path.join(raiz, "config/icons/128x128.png"), path.join(apps, "app.quorla.desktop.png"));
  const observador = await iniciarObservador(ambiente);
  const app = iniciarDireto(ambiente);
  try {
    const janela = await umaJanela(ambiente);
    const item = await observador.item(20000);
    assert.equal((await observador.propriedades(item)).IconName, "app.quorla.desktop");
    teclas(ambiente, janela, "ctrl+w");
    await esperarQue(() => janelasVisiveis(ambiente).length === 0, 10000, "janela escondida");
    assert.equal(app.terminou(), false, "Ctrl+W only hid the window, as closing it does");
    await observador.ativar(item);
    teclas(ambiente, await umaJanela(ambiente), "ctrl+q");
    assert.equal(await app.saida, 0, app.erros());
  } finally {
    app.parar();
    observador.parar();
    await ambiente.parar();
  }
});

test("with no tray at all, closing minimises the window and a launch at login starts minimised", async () => {
  // No watcher, no XEmbed tray. The program is stopped as soon as its window is minimised, often while its web
  // process still starts: that process's warnings of the connection gone under it are WebKit's, and the window
  // is what this case checks.
  const ambiente = await iniciarAmbiente({ gerenciador: true, webdriver: false, tolerar: [/\((?:WebKitWebProcess|process):\d\): /] });
  let app = iniciarDireto(ambiente);
  try {
    const janela = await umaJanela(ambiente);
    pedirFechamento(ambiente, janela);
    await esperarQue(() => minimizada(ambiente, janela), 10000, "janela minimizada");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(app.terminou(), false, "closing kept the program running");
    app.parar();
    await app.saida;

    app = iniciarDireto(ambiente, ["--com-o-sistema"]);
    const [escondida] = await esperarQue(() => {
      const j = janelasDoApp(ambiente).filter((id) => minimizada(ambiente, id));
      return j.length ? j : null;
    }, 30000, "a janela minimizada no início");
    assert.deepEqual(janelasVisiveis(ambiente), [], "nothing on screen but the minimised window");
    assert.ok(escondida);
  } finally {
    app.parar();
    await ambiente.parar();
  }
});

// dunst on the private session bus, with a recording of every Notify call it receives as the bus delivered it.
function iniciarDunst(ambiente) {
  const monitor = ambiente.iniciarPrograma("dbus-monitor", ["--session", "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"]);
  let recebido = "";
  monitor.stdout.on("data", (d) => (recebido += d));
  ambiente.iniciarPrograma("dunst"); // its own default settings, which render markup
  return { recebido: () => recebido };
}

test("a message to a window in the background: escaped for dunst, with the icon and a default action that opens it; the urgency mark until focus", async () => {
  const ambiente = await iniciarAmbiente({ gerenciador: true });
  const observador = await iniciarObservador(ambiente);
  const dunst = iniciarDunst(ambiente);
  const app = await abrirApp({ ambiente });
  const js = (corpo, args = []) => app.executar(corpo, args);
  try {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code");
    await aprovarPareamentoDoApp(ambiente.servico, app);
    await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length >= 5;"), 40_000, "a lista");
    const janela = await umaJanela(ambiente);

    // The window goes to the background, then Ana writes.
    execFileSync("xdotool", ["windowminimize", "--sync", janela], { env: ambiente.env });
    await ate(() => js("return !document.hasFocus();"), 10_000, "a janela sem foco");
    const texto = "Preço: 2 < 3 & 5 > 4, <i>fim";
    await ambiente.servico.controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: texto });

    const chamada = await ate(() => {
      const r = dunst.recebido();
      const i = r.indexOf("Preço");
      return i >= 0 && r.slice(i).includes("int32 -1") ? r.slice(r.lastIndexOf("member=Notify", i)) : null;
    }, 20_000, "a notificação no servidor");
    assert.match(chamada, /string "Quorla"/, "app_name");
    assert.match(chamada, /string "app\.quorla\.desktop"/, "app_icon");
    assert.match(chamada, /string "Ana Souza"/, "summary");
    assert.ok(chamada.includes('string "Preço: 2 &lt; 3 &amp; 5 &gt; 4, &lt;i&gt;fim"'), chamada.slice(0, 1200));
    assert.match(chamada, /string "default"/, "the default action");
    assert.match(chamada, /string "image-data"/, "the application's picture");
    assert.match(chamada, /string "desktop-entry"[\s\S]*?string "app\.quorla\.desktop"/);
    await esperarQue(() => urgente(ambiente, janela), 10000, "the window asking for attention while the message waits unseen");

    // A click on the notification: dunst invokes its default action.
    execFileSync("dunstctl", ["action", "0"], { env: ambiente.env });
    await umaJanela(ambiente);
    await ate(() => js("return document.querySelector('.linha-da-lista.ativo .linha-titulo')?.textContent === 'Ana Souza';"), 10_000, "a conversa da Ana aberta");
    execFileSync("xdotool", ["windowactivate", "--sync", janela], { env: ambiente.env });
    await esperarQue(() => !urgente(ambiente, janela), 10000, "a marca de urgência limpa com o foco");

  } finally {
    await app.fechar();
    observador.parar();
    await ambiente.parar();
  }
});

test("with no keyring on the bus the splash shows the error in the system's words, and trying again works once it is there", async () => {
  const ambiente = await iniciarAmbiente({ chaveiro: "nenhum" });
  const app = await abrirApp({ ambiente });
  const js = (corpo, args = []) => app.executar(corpo, args);
  try {
    const erro = await ate(() => js("return document.querySelector('.abrindo-erro p')?.textContent ?? '';"), 30_000, "o erro do chaveiro");
    assert.match(erro, /^Não deu para abrir o chaveiro do sistema, onde fica a sua sessão\. Motivo: .*org\.freedesktop\.secrets.*$/);
    await ambiente.iniciarChaveiro();
    await js("document.querySelector('.abrindo-erro button').click();");
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "a tela de entrar");
  } finally {
    await app.fechar();
    await ambiente.parar();
  }
});

// The keyring's unlock prompt, a window of the desktop's own (gcr's prompter).
function janelaDoPrompt(ambiente) {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--class", "[Pp]rompter"], { env: ambiente.env, encoding: "utf8" })
      .split("\n").filter(Boolean)[0] ?? null;
  } catch {
    return null;
  }
}

test("while the locked keyring's prompt is up the page answers; cancelling it shows the error, and unlocking on a retry enters", async () => {
  const ambiente = await iniciarAmbiente({ chaveiro: "trancado", gerenciador: true });
  const app = await abrirApp({ ambiente });
  const js = (corpo, args = []) => app.executar(corpo, args);
  try {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code");
    await aprovarPareamentoDoApp(ambiente.servico, app);
    // Storing the approved session asks the locked keyring, which asks the user for its password.
    const prompt = await esperarQue(() => janelaDoPrompt(ambiente), 30000, "o pedido de senha do chaveiro");
    const inicio = Date.now();
    assert.equal(await js("return document.querySelector('.entrar-estado strong')?.textContent ?? null;"), "Conectando…");
    const ms = Date.now() - inicio;
    assert.ok(ms < 5000, `the page took ${ms} ms to answer while the prompt was up`);

    execFileSync("xdotool", ["windowactivate", "--sync", prompt, "key", "Escape"], { env: ambiente.env });
    const erro = await ate(() => js("return document.querySelector('.entrar-erro span')?.textContent ?? '';"), 30_000, "o erro do chaveiro");
    assert.match(erro, /^Não deu para guardar a sua sessão no chaveiro do sistema\./);

    // Trying again brings the prompt back; the password unlocks the keyring and the session is stored.
    await js("document.querySelector('.entrar-erro button').click();");
    const denovo = await esperarQue(() => janelaDoPrompt(ambiente), 30000, "o pedido de senha outra vez");
    execFileSync("xdotool", ["windowactivate", "--sync", denovo, "type", "--delay", "30", "quorla"], { env: ambiente.env });
    execFileSync("xdotool", ["key", "Return"], { env: ambiente.env });
    await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length >= 5;"), 40_000, "a lista depois de destrancar");
    assert.match((await app.chamar("cofre_ler", { nome: "sessao" })).ok, /"userId":"usr-demo"/);
  } finally {
    await app.fechar();
    await ambiente.parar();
  }
});

test("a stored session behind a locked keyring whose prompt is cancelled: the splash shows the error, not the login screen", async () => {
  const ambiente = await iniciarAmbiente({ gerenciador: true });
  let app = await abrirApp({ ambiente });
  try {
    assert.deepEqual(await app.chamar("cofre_gravar", { nome: "sessao", valor: '{"userId":"usr-demo"}' }), { ok: null });
    await app.fechar();
    ambiente.trancarChaveiro();
    app = await abrirApp({ ambiente });
    const prompt = await esperarQue(() => janelaDoPrompt(ambiente), 30000, "o pedido de senha do chaveiro");
    execFileSync("xdotool", ["windowactivate", "--sync", prompt, "key", "Escape"], { env: ambiente.env });
    const erro = await ate(() => app.executar("return document.querySelector('.abrindo-erro p')?.textContent ?? '';"), 30_000, "o erro do chaveiro");
    assert.match(erro, /^Não deu para abrir o chaveiro do sistema, onde fica a sua sessão\. Motivo: /);
    assert.equal(await app.executar("return document.querySelector('.entrar') === null;"), true);
  } finally {
    await app.fechar();
    await ambiente.parar();
  }
});

test("a misspelt word in the composer brings its Portuguese guesses to the context menu", async () => {
  const ambiente = await iniciarAmbiente({ gerenciador: true, acessibilidade: true });
  const app = await abrirApp({ ambiente });
  const js = (corpo, args = []) => app.executar(corpo, args);
  let leitor = null;
  try {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code");
    await aprovarPareamentoDoApp(ambiente.servico, app);
    await ate(() => js("return document.querySelectorAll('.linha-da-lista[data-conversa]').length >= 5;"), 40_000, "a lista");
    await js("document.querySelector('.linha-da-lista[data-conversa=\"cnv-ana\"]').click();");
    await ate(() => js("return !!document.querySelector('.compositor-texto');"), 10_000, "o compositor");
    await app.digitar(".compositor-texto", "obrigadu ");
    leitor = await iniciarLeitor(ambiente);

    // The word selected, then the context menu from the keyboard (Shift+F10), as the desktop delivers it.
    const janela = await umaJanela(ambiente);
    await js("const t = document.querySelector('.compositor-texto'); t.focus(); t.setSelectionRange(0, 8);");
    execFileSync("xdotool", ["windowactivate", "--sync", janela, "key", "--clearmodifiers", "shift+F10"], { env: ambiente.env });

    const nomes = (no) => [`${no.papel}:${no.nome}`, ...no.filhos.flatMap(nomes)];
    let vistos = [];
    const itens = await ate(async () => {
      vistos = nomes(await leitor.arvore()).map((n) => n.slice(n.indexOf(":") + 1));
      return vistos.some((n) => /^obrigado$/i.test(n)) ? vistos : null;
    }, 45_000, "o palpite de ortografia no menu").catch((e) => {
      throw new Error(`${e.message}; nomes: ${JSON.stringify(vistos.filter(Boolean).slice(0, 80))}`);
    });
    assert.ok(itens.some((n) => /^obrigado$/i.test(n)));
  } finally {
    leitor?.parar();
    await app.fechar();
    await ambiente.parar();
  }
});
