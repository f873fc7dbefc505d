// The signed-in window of the real application, as a person uses it, and the service's side of what it sent:
// helpers for end-to-end tests and benchmarks that send and receive. `sessao()` answers the current {app,
// servico} (a test may open a new application between steps).
import { ate } from "./esperar.js";
import { png } from "./imagens.js";
import { aprovarPareamentoDoApp } from "./servico_da_pagina.js";

export function naJanela(sessao) {
  // A script's answer; the driver hands back its whole reply for a null, so scripts answer false for "nothing".
  const js = (corpo, args = []) => sessao().app.executar(corpo, args);
  const comando = async (nome, args = {}) => {
    const r = await sessao().app.chamar(nome, args);
    if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
    return r.ok;
  };
  const esperar = (ms) => new Promise((ok) => setTimeout(ok, ms));
  const regra = (r) => sessao().servico.controle("POST", "regras", r);
  const soltarRegras = () => sessao().servico.controle("DELETE", "regras");

  async function entrar() {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
    await aprovarPareamentoDoApp(sessao().servico, sessao().app);
    await ate(() => js("return !!document.querySelector('.principal');"), 40_000, "a janela principal");
  }

  // Connected, no pass running, and no sync request for the last 5 s: the first pass and its follow-ups are over,
  // so a rule set now meets the request the test causes.
  async function sossegar() {
    await ate(async () => {
      const calmo = await js("const c = document.querySelector('.chip-conexao'); return !!c && c.classList.contains('conectado') && !c.querySelector('.chip-rotulo');");
      if (!calmo || (await sessao().servico.controle("GET", "estado")).conectados < 1) return false;
      const syncs = (await sessao().servico.pedidos()).filter((p) => p.caminho === "/v1/sync");
      const ultimo = syncs.length ? Date.parse(syncs[syncs.length - 1].em) : 0;
      return Date.now() - ultimo > 5000;
    }, 60_000, "o canal conectado e a sincronia parada");
  }

  const linhaDe = (titulo) =>
    js(
      `const l = [...document.querySelectorAll('.lista-rolagem .linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === arguments[0]);
       return l ? { previa: l.querySelector('.linha-previa')?.textContent ?? null, contador: l.querySelector('.linha-contador')?.textContent ?? null } : false;`,
      [titulo],
    );

  async function abrirConversa(titulo) {
    await ate(() => linhaDe(titulo), 20_000, `${titulo} na lista`);
    await js(
      "[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === arguments[0]).click(); return true;",
      [titulo],
    );
    await ate(() => js("return document.querySelector('.conversa-topo .topo-titulo')?.textContent === arguments[0];", [titulo]), 10_000, `a conversa ${titulo}`);
  }

  // A photo dropped on the open conversation, as a file manager drops one; then the preview dialog sends it.
  async function mandarFoto(nome, { umaVez = false } = {}) {
    await js(
      `const bin = atob(arguments[1]);
       const bytes = new Uint8Array(bin.length);
       for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
       const dt = new DataTransfer();
       dt.items.add(new File([bytes], arguments[0], { type: "image/png" }));
       document.querySelector('.conversa-topo').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
       return true;`,
      [nome, png(4, 3).toString("base64")],
    );
    await ate(() => js("return !!document.querySelector('.previa-rodape .botao:not([disabled])');"), 15_000, "a prévia do envio");
    if (umaVez) {
      await js("[...document.querySelectorAll('.previa-chip')].find((b) => b.textContent === 'Visualização única').click(); return true;");
      await ate(() => js("return document.querySelector('.previa-chip.ligado')?.textContent === 'Visualização única';"), 5000, "a visualização única ligada");
    }
    await js("document.querySelector('.previa-rodape .botao').click(); return true;");
    await ate(async () => !(await js("return !!document.querySelector('.previa-rodape');")), 10_000, "a prévia fechada");
  }

  const escrever = (texto) => sessao().app.digitar(".compositor-texto", texto + "\uE007");

  // The service's own copy of the conversation, read with a session of its own: oldest first.
  async function noServico(conversa) {
    const { accessToken } = await sessao().servico.controle("POST", "sessoes", { deviceId: "leitor-do-teste" });
    const r = await fetch(`${sessao().servico.origem}/v1/conversations/${conversa}/messages?limit=100`, {
      headers: { Accept: "application/json", Authorization: `Bearer ${accessToken}` },
    });
    if (r.status !== 200) throw new Error(`mensagens no serviço: ${r.status}`);
    return (await r.json()).messages.sort((a, b) => a.id - b.id);
  }

  // The outbox's entries that were not there at `antes` (a set of keys), oldest first: a test looks only at its own.
  const chavesPendentes = async () => new Set((await comando("pendentes")).map((m) => m.key));
  const pendentesDesde = async (antes) => (await comando("pendentes")).filter((m) => !antes.has(m.key));

  const guardadas = (conversa) => comando("mensagens", { conversa, antesDe: null, limite: 200 });
  const arquivoLocal = async (id) =>
    (await comando("midia_locais", { pedidos: [{ id, url: null, thumbnailUrl: null, mimeType: "image/png" }] }))[id]?.arquivo ?? null;

  return { js, comando, esperar, regra, soltarRegras, entrar, sossegar, linhaDe, abrirConversa, mandarFoto, escrever, noServico, chavesPendentes, pendentesDesde, guardadas, arquivoLocal };
}
