// A large account's start: from the program's launch to the rows in view drawn, at 206, 2,006 and 20,006
// stored conversations, the program started afresh LANCAMENTOS times per size (default 5), with its PSS after
// the draw; each launch beside a static page of the very document it drew, in the same run.
//
// Per size: one private desktop (Xvfb, a window manager, its own D-Bus and keyring, the environment of an
// ordinary session) and one local service; the program signs in once and its store is given the account (the
// local service's seed plus synthetic direct conversations in the shapes the service sends: members with their
// users, a last message each, some unread, muted or archived). The programs (the current build, and with
// QUORLA_ANTES an earlier one: see bench/lib/programa.mjs) then take turns on that same store and service.
//
// What is measured, per launch:
//   - launch to rows in view: from the WebDriver request that starts the program to the second animation frame
//     after the list column is filled with rows (its last row reaches the column's bottom), on the wall clock;
//   - launch to the whole list: the same, until the list is as tall as all its rows (the last can be scrolled to);
//   - PSS of the program and its web processes, and of the web process, 5 s after the whole list;
//   - baseline: the same launch up to the start of the program's page (its navigation), plus a blank document of
//     the program's own scheme, opened by navigation in the same web view and given the style sheets and the
//     markup of the window as the program drew it (the rows in view); both sides count a launch, a navigation
//     and everything after it up to the frame drawn.
// Medians; ratios against the baseline of the same launches and, per program, 20,006 against 206. The machine is
// shared: compare ratios, not times. Run: node bench/inicio_da_lista.mjs (after scripts/construir testes), or
// through bench/rodar. TAMANHOS="206,2006" narrows the sizes.
import { spawn } from "node:child_process";
import { iniciarAmbiente, portaLivre } from "../tests/e2e/lib/ambiente.js";
import { iniciarServicoLocal } from "../tests/e2e/lib/servico_local.js";
import { SessaoWebDriver } from "../tests/e2e/lib/webdriver.js";
import { mensagem, PRIMEIRO_ID } from "../tests/e2e/lib/armazem_da_pagina.js";
import { ate, descendentes, mediana, memoria, pausa, processosDoPrograma, programas } from "./lib/programa.mjs";

const TAMANHOS = (process.env.TAMANHOS || "206,2006,20006").split(",").map(Number);
const LANCAMENTOS = Number(process.env.LANCAMENTOS || 5);
const PRAZO = 120_000; // per step, in the page
const EU = "usr-demo";
const EM_BRANCO = "app://localhost/estatica-de-bench.html";
// The earlier build at the start of this work takes the service origin as an argument, as the current one does.
process.env.QUORLA_ANTES_ORIGEM ??= "argumento";

// Runs in the program's page once it is there: resolves at the second animation frame after the rows fill the
// list column, then after the list is as tall as `n` rows (less the archived ones), on the wall clock.
const MEDIR = `
  const [n, pronto] = arguments;
  if (location.protocol !== 'app:' || !document.getElementById('root')) return pronto({ cedo: true });
  const relogio = () => performance.timeOrigin + performance.now();
  const rolagem = () => document.querySelector('.lista-rolagem');
  const linhas = () => (rolagem() ? [...rolagem().querySelectorAll('.linha-da-lista:not(.linha-arquivadas)')] : []);
  const naVista = () => {
    const ls = linhas();
    return ls.length >= 2 && ls[ls.length - 1].getBoundingClientRect().bottom >= rolagem().getBoundingClientRect().bottom - 1;
  };
  const inteira = () => naVista() && rolagem().scrollHeight >= n * linhas()[1].getBoundingClientRect().height;
  const quando = (condicao) => new Promise((ok) => {
    const ja = condicao();
    const limite = performance.now() + ${PRAZO};
    const passo = () => {
      if (condicao()) return requestAnimationFrame(() => requestAnimationFrame(() => ok({ t: relogio(), ja, ok: true })));
      if (performance.now() > limite) return ok({ t: relogio(), ja, ok: false });
      requestAnimationFrame(passo);
    };
    passo();
  });
  quando(naVista).then(async (vista) => pronto({ origem: performance.timeOrigin, vista, inteira: await quando(inteira), linhas: linhas().length }));`;

// The page's style sheets and its markup as drawn.
const MOLDE = `
  const css = [...document.styleSheets].map((s) => { try { return [...s.cssRules].map((r) => r.cssText).join('\\n'); } catch { return ''; } }).join('\\n');
  return '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><style>' + css + '</style></head><body>' + document.getElementById('root').outerHTML + '</body></html>';`;

// Writes the static page into the blank document: its navigation up to its response, plus the writing up to the
// second frame after it.
const ESCREVER = `
  const [html, pronto] = arguments;
  const nav = performance.getEntriesByType('navigation')[0];
  const t0 = performance.now();
  document.open();
  document.write(html);
  document.close();
  requestAnimationFrame(() => requestAnimationFrame(() => pronto({ escrita: performance.now() - t0, navegacao: nav ? nav.responseEnd : 0 })));`;

// `quantas` direct conversations with their own users, newer than the seed's, in the service's shapes.
function contas(quantas) {
  const eu = { id: EU, name: "Você Demo", username: "voce", avatarUrl: null };
  return Array.from({ length: quantas }, (_, i) => {
    const id = `cnv-lista-${i}`;
    const outro = { id: `usr-lista-${i}`, name: `Contato ${i}`, username: `contato${i}`, avatarUrl: null };
    const ultima = { ...mensagem(PRIMEIRO_ID + 1 + i, id, i % 2 ? EU : outro.id, `Última mensagem do contato ${i}`), sender: { id: outro.id, name: outro.name, avatarUrl: null } };
    return {
      id, type: "DIRECT", title: outro.name, peerId: outro.id, avatarUrl: null, description: null,
      createdAt: ultima.createdAt, updatedAt: ultima.createdAt, memberCount: 2,
      members: [{ userId: EU, role: "MEMBER", user: eu }, { userId: outro.id, role: "MEMBER", user: outro }],
      myRole: "MEMBER", myRights: { deleteMessages: false }, myPermissions: { sendMessages: true, sendStickers: true },
      myRestriction: null, options: { messageTtlSeconds: null, slowModeSeconds: null, onlyAdminsPost: false },
      reactions: null, draft: null, leftAt: null, isMuted: i % 13 === 0, isPinned: false, isArchived: i % 50 === 49,
      markedUnread: false, unreadCount: i % 5 === 0 ? 2 : 0, lastReadMessageId: null, deliveredUpToId: null, readUpToId: null,
      lastMessage: ultima,
    };
  });
}

// A command through the page's bridge; an earlier build may answer with the value rather than its text.
const CHAMAR = `
  const [nome, args, pronto] = arguments;
  window.webkit.messageHandlers.quorla.postMessage(nome + "\\n" + JSON.stringify(args))
    .then((v) => pronto({ ok: typeof v === "string" ? JSON.parse(v) : v ?? null }), (e) => pronto({ erro: String(e && e.message) }));`;

// One desktop and one service for a size; `lancar(programa)` starts a program in it.
async function abrirDesktop(servico) {
  const amb = await iniciarAmbiente({ gerenciador: true, webdriver: false, servico });
  delete amb.env.WEBKIT_DISABLE_COMPOSITING_MODE;
  delete amb.env.LIBGL_ALWAYS_SOFTWARE;
  const porta = await portaLivre();
  const driver = spawn("WebKitWebDriver", [`--port=${porta}`, "--host=127.0.0.1"], { stdio: "ignore", env: amb.env });
  await ate(async () => (await fetch(`http://127.0.0.1:${porta}/status`)).ok, 10000, "WebKitWebDriver");
  return {
    async lancar(programa) {
      const args = ["--automacao", `--origem-do-servico=${servico.origem}`];
      const lancadoEm = Date.now();
      const sessao = await SessaoWebDriver.abrir(porta, programa.executavel, args);
      await sessao.definirTempos(300000);
      const pid = await ate(async () => descendentes(driver.pid).find((p) => p.nome === "quorla_desktop")?.pid, 10000, "o processo do programa");
      return {
        lancadoEm,
        sessao,
        processos: () => processosDoPrograma(pid),
        chamar: async (nome, a = {}) => {
          const r = await sessao.executarAssincrono(CHAMAR, [nome, a]);
          if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
          return r.ok;
        },
        async fechar() {
          await sessao.fechar();
          // The next launch must not find this one still running (it would hand itself over to it).
          await ate(async () => !descendentes(driver.pid).some((p) => p.pid === pid), 20000, "o fim do programa").catch(() => {});
        },
      };
    },
    async parar() {
      driver.kill("SIGTERM");
      await amb.parar();
    },
  };
}

async function naPagina(sessao, corpo, args) {
  const fim = Date.now() + 60000;
  for (;;) {
    const r = await sessao.executarAssincrono(corpo, args).catch(() => ({ cedo: true }));
    if (!r?.cedo) return r;
    if (Date.now() > fim) throw new Error("a página do programa não veio");
    await pausa(20);
  }
}

async function assinarESemear(desktop, servico, programa, n) {
  const app = await desktop.lancar(programa);
  try {
    await ate(() => app.sessao.executar("return !!document.querySelector('.entrar-imagem');"), 60_000, "o QR Code na tela");
    const { deviceId } = await app.chamar("aparelho");
    await ate(async () => {
      const { pareamentos } = await servico.controle("GET", "estado");
      const p = pareamentos.filter((x) => x.device?.deviceId === deviceId && x.status === "PENDING").at(-1);
      if (p) await servico.controle("POST", "pareamentos/aprovar", { pairingId: p.pairingId });
      return !!p;
    }, 30_000, "o pareamento");
    await ate(() => app.sessao.executar("return document.querySelectorAll('.linha-da-lista').length > 0;"), 60_000, "a lista da semente");
    await pausa(3000); // the first sync's last pages
    const semente = (await app.chamar("conversas")).length;
    const lista = contas(n - semente);
    for (let i = 0; i < lista.length; i += 500) await app.chamar("gravar_conversas", { lista: lista.slice(i, i + 500) });
    const todas = await app.chamar("conversas");
    return { semente, total: todas.length, principais: todas.filter((c) => !c.isArchived).length };
  } finally {
    await app.fechar();
  }
}

// `n`: the conversations of the main list (not archived).
async function medirLancamento(desktop, programa, n) {
  const app = await desktop.lancar(programa);
  try {
    const r = await naPagina(app.sessao, MEDIR, [n]);
    await pausa(5000);
    const mem = memoria(app.processos());
    const html = await app.sessao.executar(MOLDE);
    await app.sessao.navegar(`${EM_BRANCO}?vez=${Date.now()}`);
    await naPagina(app.sessao, `const pronto = arguments[0]; pronto(location.pathname.endsWith('estatica-de-bench.html') && document.readyState === 'complete' ? {} : { cedo: true });`, []);
    const s = await app.sessao.executarAssincrono(ESCREVER, [html]);
    return {
      vista: r.vista.ok ? r.vista.t - app.lancadoEm : null,
      inteira: r.inteira.ok ? r.inteira.t - app.lancadoEm : null,
      estatica: r.origem - app.lancadoEm + s.navegacao + s.escrita,
      ja: r.vista.ja,
      pss: mem.total,
      pssWeb: mem.web,
    };
  } finally {
    await app.fechar();
  }
}

const lista = programas();
console.log(`inicio_da_lista: ${LANCAMENTOS} lançamentos por programa e tamanho (máquina compartilhada: compare as razões, não os tempos)`);
const resultados = new Map(lista.map((p) => [p.nome, new Map()]));
for (const n of TAMANHOS) {
  const porta = lista.find((p) => p.origem)?.origem ? Number(new URL(lista.find((p) => p.origem).origem).port) : await portaLivre();
  const servico = await iniciarServicoLocal(["--porta", String(porta)]);
  const desktop = await abrirDesktop(servico);
  try {
    const t0 = Date.now();
    const { semente, total, principais } = await assinarESemear(desktop, servico, lista[lista.length - 1], n);
    console.log(`  ${n}: armazém com ${total} conversas (${semente} da semente) em ${((Date.now() - t0) / 1000).toFixed(1)} s`);
    for (let k = 0; k < LANCAMENTOS; k++) {
      for (const p of lista) {
        const r = await medirLancamento(desktop, p, principais).catch((e) => ({ erro: e.message.split("\n")[0] }));
        const dele = resultados.get(p.nome);
        if (!dele.has(n)) dele.set(n, []);
        dele.get(n).push(r);
        const ms = (x) => (x == null ? "não concluído" : `${x.toFixed(0)} ms`);
        console.log(r.erro ? `  [${p.nome}] ${n}: ${r.erro}` :
          `  [${p.nome}] ${n} #${k + 1}: linhas na vista ${ms(r.vista)} (estática ${ms(r.estatica)}), lista inteira ${ms(r.inteira)}, PSS ${r.pss.toFixed(0)} MB (web ${r.pssWeb.toFixed(0)})${r.ja ? " (já desenhada ao medir: limite superior)" : ""}`);
      }
    }
  } finally {
    await desktop.parar();
    await servico.parar();
  }
}

const f = (x) => (x == null ? "—" : `${x.toFixed(0)}`);
for (const [nome, porTamanho] of resultados) {
  console.log(`${nome}: medianas`);
  console.log(`  ${"conversas".padStart(9)} ${"vista ms".padStart(9)} ${"estática".padStart(9)} ${"razão".padStart(6)} ${"inteira ms".padStart(11)} ${"PSS MB".padStart(7)} ${"web MB".padStart(7)}`);
  const med = new Map();
  for (const [n, rs] of porTamanho) {
    const ok = rs.filter((r) => !r.erro);
    const m = (campo) => { const v = ok.map((r) => r[campo]).filter((x) => x != null); return v.length ? mediana(v) : null; };
    const razao = ok.filter((r) => r.vista != null).map((r) => r.vista / r.estatica);
    const x = { vista: m("vista"), estatica: m("estatica"), inteira: m("inteira"), pss: m("pss"), web: m("pssWeb"), razao: razao.length ? mediana(razao) : null };
    med.set(n, x);
    console.log(`  ${String(n).padStart(9)} ${f(x.vista).padStart(9)} ${f(x.estatica).padStart(9)} ${(x.razao == null ? "—" : x.razao.toFixed(2) + "x").padStart(6)} ${f(x.inteira).padStart(11)} ${f(x.pss).padStart(7)} ${f(x.web).padStart(7)}${ok.length < rs.length ? ` (${rs.length - ok.length} falharam)` : ""}`);
  }
  const menor = med.get(Math.min(...med.keys()));
  const maior = med.get(Math.max(...med.keys()));
  if (menor && maior && menor !== maior && menor.vista && maior.vista) {
    console.log(`  ${Math.max(...med.keys())} contra ${Math.min(...med.keys())}: linhas na vista ${(maior.vista / menor.vista).toFixed(2)}x, PSS ${(maior.pss / menor.pss).toFixed(2)}x, PSS web ${(maior.web / menor.web).toFixed(2)}x`);
  }
}
