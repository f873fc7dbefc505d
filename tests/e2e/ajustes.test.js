// Media and settings in the real application against the local service: the viewer opens on a picture of the
// group, zooms with the keys and closes with Esc; the settings dialog shows the profile, keeps a window
// preference in the preferences file and a sound switch in local storage, and disconnects only after OK.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { abrirApp } from "./lib/app.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { janelasVisiveis } from "./lib/janelas.js";
import { ate } from "./lib/esperar.js";

let servico, app;
before(async () => {
  servico = await iniciarServicoLocal();
  app = await abrirApp({ gerenciador: true, servico }); // a window manager, so that the message box can take the keys
});
after(async () => {
  await app?.fechar();
  await servico?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);
const tecla = (key, mods = {}) =>
  js("window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...arguments[0] })); return true;", [
    { key, ...mods },
  ]);
const clicar = (seletor, texto = null) =>
  js(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.textContent.includes(arguments[1]));
     if (!el) return false; el.click(); return true;`,
    [seletor, texto],
  );
// The keys go to the shell's own message box, which is a separate window titled "Quorla".
async function responderCaixa(teclas) {
  const [janela] = await ate(() => {
    const j = janelasVisiveis(app.ambiente);
    return j.length > 1 ? j.slice(1) : null;
  }, 10_000, "a caixa de confirmação");
  execFileSync("xdotool", ["windowactivate", "--sync", janela, "key", "--clearmodifiers", teclas], { env: app.ambiente.env });
}

test("the media viewer and the settings dialog", async () => {
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
  await aprovarPareamentoDoApp(servico, app);
  await ate(() => js("return !!document.querySelector('.principal');"), 40_000, "a janela principal");

  // The group's picture opens in the viewer; "+" zooms, Esc resets the zoom, a second Esc closes.
  await ate(() => clicar(".linha-da-lista", "Família"), 20_000, "a conversa Família na lista");
  await ate(() => clicar(".anexo-visual"), 20_000, "a foto da conversa");
  await ate(() => js("return !!document.querySelector('.visualizador[aria-label=\"Foto\"]');"), 10_000, "o visualizador");
  assert.equal(await js("return document.querySelector('.visualizador-quem strong').textContent;"), "Ana Souza");
  assert.equal(await js("return document.querySelector('.visualizador-legenda')?.textContent ?? null;"), "A mesa de domingo passado");
  await tecla("+");
  assert.equal(await js("return document.querySelector('.visualizador-zoom').textContent;"), "140%");
  await tecla("Escape");
  assert.equal(await js("return document.querySelector('.visualizador-zoom').textContent;"), "100%");
  await tecla("Escape");
  await ate(() => js("return !document.querySelector('.visualizador');"), 5_000, "o visualizador fechado");
  assert.ok(await js("return !!document.querySelector('.principal');"), "Esc não fecha mais nada");

  // Settings: profile, rows, a preference written to the file, the sound switch in local storage.
  await tecla(",", { ctrlKey: true });
  await ate(() => js("return !!document.querySelector('.modal.ajustes');"), 10_000, "as configurações");
  assert.deepEqual(
    await js("return [...document.querySelectorAll('.ajustes-perfil-textos > *')].map((e) => e.textContent);"),
    ["Você Demo", "@demo", "+55 (11) 99000-0000"],
  );
  const titulos = await js("return [...document.querySelectorAll('.ajustes-secao h3')].map((e) => e.textContent);");
  assert.deepEqual(titulos, ["Privacidade", "Inicialização e janela", "Notificações", "Conversas", "Aplicativo"]);
  await ate(() => js("return document.querySelectorAll('.ajuste.privacidade').length === 3;"), 10_000, "as regras de privacidade");

  const chaveDe = (titulo) =>
    `[...document.querySelectorAll('label.ajuste')].find((l) => l.querySelector('strong')?.textContent === ${JSON.stringify(titulo)})?.querySelector('input.chave')`;
  await ate(() => js(`const c = ${chaveDe("Continuar rodando ao fechar a janela")}; return !!c && !c.disabled;`), 10_000, "as preferências lidas");
  const antes = (await app.chamar("preferencias")).ok.fecharEsconde;
  await js(`${chaveDe("Continuar rodando ao fechar a janela")}.click(); return true;`);
  await ate(async () => (await app.chamar("preferencias")).ok.fecharEsconde === !antes, 15_000, "a preferência gravada").catch(
    async (e) => {
      const chave = await js(`const c = ${chaveDe("Continuar rodando ao fechar a janela")}; return c ? { marcada: c.checked, desativada: c.disabled } : null;`);
      const avisos = await js("return [...document.querySelectorAll('.aviso')].map((a) => a.textContent);");
      throw new Error(`${e.message}: antes ${antes}, a chave ${JSON.stringify(chave)}, avisos ${JSON.stringify(avisos)}`);
    },
  );
  await js(`${chaveDe("Som de mensagem nova")}.click(); return true;`);
  assert.equal(await js("return localStorage.getItem('ql.som');"), "0");

  // Disconnect: Cancel keeps everything; OK signs out and the login screen follows.
  await clicar(".ajuste-botao.perigo");
  await responderCaixa("Escape");
  await new Promise((r) => setTimeout(r, 500));
  assert.ok(await js("return !!document.querySelector('.modal.ajustes') && !!document.querySelector('.principal');"));
  await clicar(".ajuste-botao.perigo");
  await responderCaixa("alt+o"); // the OK button's mnemonic
  await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 20_000, "a tela de entrar");
  assert.equal((await app.chamar("cofre_ler", { nome: "sessao" })).ok, null);
});
