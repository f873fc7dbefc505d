// The usual start of an end-to-end file: a local service of its own on a free port and the real program
// pointed at it, started before the file's tests and stopped after them (program first, then service).
//
//   const { servico, app, entrar } = servicoEApp();
//
// `servico` and `app` stand for the ones the file's `before` starts: usable inside tests and hooks, not at
// the top level of the file. `entrar()` waits for the login screen's QR code, approves it as the phone does
// and waits for the main window. Options other than `servico` go to abrirApp (e.g. { gerenciador: true }).
import { before, after } from "node:test";
import { abrirApp } from "./app.js";
import { aprovarPareamentoDoApp } from "./servico_da_pagina.js";
import { iniciarServicoLocal } from "./servico_local.js";
import { ate } from "./esperar.js";

// Stands for the object `atual()` answers once it exists; methods are called on that object itself, so that
// its private fields and `this` are its own.
function procurador(nome, atual) {
  const alvo = () => {
    const a = atual();
    if (!a) throw new Error(`${nome} is used before the file's before() started it`);
    return a;
  };
  return new Proxy({}, {
    get(_, chave) {
      const a = alvo();
      const v = Reflect.get(a, chave, a);
      return typeof v === "function" ? v.bind(a) : v;
    },
    set(_, chave, valor) {
      return Reflect.set(alvo(), chave, valor);
    },
    has(_, chave) {
      return chave in alvo();
    },
  });
}

export function servicoEApp(opcoesDoApp = {}) {
  let servico, app;
  before(async () => {
    servico = await iniciarServicoLocal();
    app = await abrirApp({ ...opcoesDoApp, servico });
  });
  after(async () => {
    await app?.fechar();
    await servico?.parar();
  });
  const s = procurador("servico", () => servico);
  const a = procurador("app", () => app);
  return {
    servico: s,
    app: a,
    async entrar() {
      await ate(() => app.executar("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
      await aprovarPareamentoDoApp(servico, app);
      await ate(() => app.executar("return !!document.querySelector('.principal');"), 40_000, "a janela principal");
    },
  };
}
