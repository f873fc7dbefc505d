// Long lists and long conversations in the real window (Xvfb, software rendering), each figure beside a static
// page of the same rows in the same web view, measured in the same run; with QUORLA_ANTES (an earlier test
// build's executable) that build is measured too, so one run gives before and after.
//
// What is measured:
//   - 2,000 conversations, from the start of the page (its navigation) to the whole list drawn. With windowing
//     only the rows near the viewport are in the document, so "the whole list drawn" means: the list column is
//     filled with rows, a frame with them has been drawn, and the list is as tall as all 2,000 rows (its last
//     row can be scrolled to). A list that draws every row meets the same test once all rows are laid out.
//     Baseline: a blank document of the program's own scheme, opened by navigation, given the page's style
//     sheets and markup with the very rows the program drew (those near the viewport, the list as tall as all
//     2,000) written in; its figure is its navigation up to its response plus the writing up to the frame drawn
//     after it, so both sides count a navigation and everything after it. From the program's launch, at 206 to
//     20,006 conversations: bench/inicio_da_lista.mjs.
//   - a 10,000-message conversation: from the click on it to its first page drawn (at the bottom), against the
//     same 60 rows written into a blank document with the rest of the window (its conversation list empty);
//   - older pages 1..8: from the scroll to the top to the older rows drawn, against 60 rows put in front of the
//     static rows (the reader kept in place);
//   - how far scrolling up reaches (every message, or where it stops), in a freshly opened conversation.
// A step that does not complete within its limit is reported as not completed, with what it reached, and the
// run goes on. Medians of RODADAS runs (default 5). Run: node bench/janelamento.mjs (after the test build), or
// through bench/rodar (QUORLA_ANTES_ORIGEM: the earlier build's compiled-in service origin).
import { abrirApp } from "../tests/e2e/lib/app.js";
import { executavel } from "../tests/e2e/lib/ambiente.js";
import { aprovarPareamentoDoApp } from "../tests/e2e/lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "../tests/e2e/lib/servico_local.js";
import { PRIMEIRO_ID, semear, textoDaLonga } from "../tests/e2e/lib/armazem_da_pagina.js";
import { ate } from "../tests/e2e/lib/esperar.js";

const CONVERSAS = 2000;
const MENSAGENS = 10_000;
const PAGINA = 60;
const PAGINAS = 8;
const RODADAS = Number(process.env.RODADAS || 5);
const PRAZO = 60_000; // per step, in the page
const idDaLonga = (n) => PRIMEIRO_ID + CONVERSAS + n;
// A fresh start of the page, and a document the program does not have, which comes up empty (its "not found"
// answer) for the static pages; the query makes each opening a new document.
const PAGINA_DO_APP = "app://localhost/index.html";
const EM_BRANCO = "app://localhost/estatica-de-bench.html";

// `quando(condicao, alcance)` resolves at the second animation frame after `condicao` first holds (that frame
// starts once the first one, with the rows in it, has been drawn), with the page clock then and whether it
// already held at the start; after PRAZO it resolves as not completed, with what `alcance` says was reached.
const QUANDO = `
  const quando = (condicao, alcance = () => null) => new Promise((ok) => {
    const ja = condicao();
    const limite = performance.now() + ${PRAZO};
    const passo = () => {
      if (condicao()) return requestAnimationFrame(() => requestAnimationFrame(() => ok({ t: performance.now(), ja, ok: true })));
      if (performance.now() > limite) return ok({ t: performance.now(), ja, ok: false, alcance: alcance() });
      requestAnimationFrame(passo);
    };
    passo();
  });`;

// The list column filled with rows and as tall as every conversation.
const LISTA_CHEIA = `
  const linhasDaLista = () => {
    const r = document.querySelector('.lista-rolagem');
    return r ? [...r.querySelectorAll('.linha-da-lista:not(.linha-arquivadas)')] : [];
  };
  const cheia = () => {
    const r = document.querySelector('.lista-rolagem');
    const ls = linhasDaLista();
    if (ls.length < 2) return false;
    const altura = ls[1].getBoundingClientRect().height;
    return ls[ls.length - 1].getBoundingClientRect().bottom >= r.getBoundingClientRect().bottom - 1 && r.scrollHeight >= ${CONVERSAS} * altura * 0.95;
  };
  const alcanceDaLista = () => {
    const r = document.querySelector('.lista-rolagem');
    return r ? 'linhas no documento ' + linhasDaLista().length + ', altura ' + r.scrollHeight + ' px' : 'sem lista';
  };`;

// The page's style sheets and its markup with the rows of `seletor` taken out (a marker in their place).
const MOLDE = `
  const [seletor, estilo, esvaziar] = arguments;
  const css = [...document.styleSheets].map((s) => { try { return [...s.cssRules].map((r) => r.cssText).join('\\n'); } catch { return ''; } }).join('\\n');
  const raiz = document.getElementById('root').cloneNode(true);
  if (esvaziar) raiz.querySelector(esvaziar).innerHTML = '';
  const alvo = raiz.querySelector(seletor);
  alvo.innerHTML = '<!--LINHAS-->';
  if (estilo) alvo.setAttribute('style', estilo);
  return '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><style>' + css + '</style></head><body>' + raiz.outerHTML + '</body></html>';`;

// Writes a static page into the blank document: the time from the writing to the frame drawn after it, and
// the document's own navigation up to its response.
const ESCREVER = `
  const [html, pronto] = arguments;
  ${QUANDO}
  const nav = performance.getEntriesByType('navigation')[0];
  const t0 = performance.now();
  document.open();
  document.write(html);
  document.close();
  const l = document.querySelector('.mensagens');
  if (l) l.scrollTop = l.scrollHeight;
  quando(() => true).then((r) => pronto({ escrita: r.t - t0, navegacao: nav ? nav.responseEnd : 0 }));`;

const ANTEPOR = `
  const [html, pronto] = arguments;
  ${QUANDO}
  const l = document.querySelector('.mensagens');
  const t0 = performance.now();
  const altura = l.scrollHeight;
  l.insertAdjacentHTML('afterbegin', html);
  l.scrollTop += l.scrollHeight - altura;
  quando(() => true).then((r) => pronto(r.t - t0));`;

const ACHAR_LONGA = `const achar = () => [...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa');`;

const mediana = (xs) => {
  const o = [...xs].sort((a, b) => a - b);
  return o.length % 2 ? o[o.length >> 1] : (o[o.length / 2 - 1] + o[o.length / 2]) / 2;
};

async function medirPrograma(nome, binario, servico, passarOrigem) {
  const app = await abrirApp({ binario, servico, passarOrigem });
  const js = (corpo, args = []) => app.executar(corpo, args);
  const assinc = (corpo, args = []) => app.executarAssincrono(corpo, args);
  let aberturas = 0;
  const abrirPagina = () => app.abrirDocumento(`${PAGINA_DO_APP}?vez=${++aberturas}`);
  try {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 60_000, "o QR Code na tela");
    await aprovarPareamentoDoApp(servico, app);
    await ate(() => js("return !!document.querySelector('.principal');"), 60_000, "a janela principal");
    const s0 = Date.now();
    await semear(app, { conversas: CONVERSAS, mensagens: MENSAGENS });
    console.log(`  [${nome}] armazém semeado em ${((Date.now() - s0) / 1000).toFixed(1)} s`);

    const r = { lista: [], listaEstatica: [], abrir: [], abrirEstatica: [], paginas: [], paginasEstatica: [], avisos: new Set(), falhas: new Set() };
    const falhou = (passo, x) => r.falhas.add(`${passo}: não concluído em ${PRAZO / 1000} s (${x.alcance})`);
    for (let rodada = 0; rodada < RODADAS; rodada++) {
      // The list, from the start of the page.
      await abrirPagina();
      const lista = await assinc(`const pronto = arguments[0]; ${QUANDO} ${LISTA_CHEIA} quando(cheia, alcanceDaLista).then(pronto);`);
      if (lista.ja) r.avisos.add("a lista já estava desenhada quando a medida começou (o tempo é um limite superior)");
      if (lista.ok) r.lista.push(lista.t);
      else falhou("lista", lista);
      const moldeDaLista = await js(MOLDE, [".lista-rolagem", ""]);
      // The rows as the program drew them (those near the viewport, with its scroll height), for the static page.
      const linhasDesenhadas = await js("return document.querySelector('.lista-rolagem').innerHTML;");

      // The long conversation, from the click to its first page drawn, in a page started afresh.
      await abrirPagina();
      const abrir = await assinc(
        `const [ultima, pronto] = arguments; ${QUANDO} ${ACHAR_LONGA}
         quando(() => !!achar(), () => 'sem a conversa na lista').then((x) => {
           if (!x.ok) return pronto(x);
           const t0 = performance.now();
           achar().click();
           const l = () => document.querySelector('.mensagens');
           return quando(
             () => !!l() && !!l().querySelector('.linha[data-id="' + ultima + '"]') && l().scrollHeight - l().scrollTop - l().clientHeight < 80,
             () => (l() ? 'linhas ' + l().querySelectorAll('.linha[data-id]').length : 'sem a lista de mensagens'),
           ).then((y) => pronto({ ...y, t: y.t - t0 }));
         });`,
        [idDaLonga(MENSAGENS)],
      );
      if (!abrir.ok) {
        falhou("primeira página", abrir);
        continue;
      }
      r.abrir.push(abrir.t);
      // Without the list's rows: the click redraws the conversation column only, and a build that draws every
      // conversation would otherwise give its static page 2,000 more rows to draw.
      const moldeDaConversa = await js(MOLDE, [".mensagens", "padding: 80px 22px 14px", ".lista-rolagem"]);
      const moldesDeLinha = await js(`
        const ls = [...document.querySelectorAll('.mensagens .linha[data-id]')];
        const um = (minha) => { const l = ls.find((e) => e.classList.contains('minha') === minha && !e.querySelector('.bolha-resposta')); return { html: l.outerHTML, id: l.dataset.id, texto: l.querySelector('.bolha-texto').textContent }; };
        return { minha: um(true), outra: um(false) };`);

      // Older pages, each from the scroll to the top to its rows drawn.
      const paginas = [];
      for (let p = 1; p <= PAGINAS; p++) {
        await new Promise((ok) => setTimeout(ok, 300));
        const t = await assinc(
          `const [limite, pronto] = arguments; ${QUANDO}
           const l = document.querySelector('.mensagens');
           const ids = () => [...l.querySelectorAll('.linha[data-id]')].map((e) => Number(e.dataset.id));
           const t0 = performance.now();
           l.scrollTop = 0;
           quando(() => ids().some((id) => id <= limite), () => 'mensagem mais antiga no documento: ' + Math.min(...ids())).then((x) => pronto({ ...x, t: x.t - t0 }));`,
          [idDaLonga(MENSAGENS - PAGINA * p)],
        );
        if (!t.ok) {
          falhou(`página antiga ${p}`, t);
          break;
        }
        paginas.push(t.t);
      }
      r.paginas.push(paginas);

      // The static pages in the same web view: a blank document of the program's own scheme.
      const linhaHtml = (n) => {
        const m = Math.floor(n / 3) % 2 ? moldesDeLinha.minha : moldesDeLinha.outra;
        return m.html.split(`data-id="${m.id}"`).join(`data-id="${idDaLonga(n)}"`).split(m.texto).join(textoDaLonga(n));
      };
      const linhasDe = (de, ate) => Array.from({ length: ate - de + 1 }, (_, i) => linhaHtml(de + i)).join("");
      await app.abrirDocumento(`${EM_BRANCO}?vez=${++aberturas}`);
      const le = await assinc(ESCREVER, [moldeDaLista.replace("<!--LINHAS-->", linhasDesenhadas)]);
      r.listaEstatica.push(le.navegacao + le.escrita);
      await app.abrirDocumento(`${EM_BRANCO}?vez=${++aberturas}`);
      r.abrirEstatica.push((await assinc(ESCREVER, [moldeDaConversa.replace("<!--LINHAS-->", linhasDe(MENSAGENS - PAGINA + 1, MENSAGENS))])).escrita);
      const estaticas = [];
      for (let p = 1; p <= PAGINAS; p++) {
        await new Promise((ok) => setTimeout(ok, 100));
        estaticas.push(await assinc(ANTEPOR, [linhasDe(MENSAGENS - PAGINA * (p + 1) + 1, MENSAGENS - PAGINA * p)]));
      }
      r.paginasEstatica.push(estaticas);
      const ms = (x) => (x == null ? "—" : x.toFixed(0));
      process.stdout.write(
        `  [${nome}] rodada ${rodada + 1}/${RODADAS}: lista ${lista.ok ? ms(lista.t) : "não concluída"} (estática ${ms(r.listaEstatica.at(-1))}), ` +
          `primeira página ${ms(abrir.t)} (estática ${ms(r.abrirEstatica.at(-1))}), páginas ${paginas.map(ms).join(" ")} ` +
          `(estáticas ${estaticas.map(ms).join(" ")})\n`,
      );
    }
    // How far scrolling up goes, once, in the long conversation opened in a page started afresh.
    await abrirPagina();
    const aberta = await assinc(`const pronto = arguments[0]; ${QUANDO} ${ACHAR_LONGA}
      quando(() => !!achar(), () => 'sem a conversa na lista').then((x) => {
        if (!x.ok) return pronto(x);
        achar().click();
        return quando(() => !!document.querySelector('.mensagens .linha[data-id]'), () => 'sem mensagens').then(pronto);
      });`);
    const alcance = aberta.ok ? await alcancar(js) : { todas: false, alcancadas: 0, s: 0 };
    return { ...r, alcance };
  } finally {
    // An earlier build may write GLib warnings at exit, which the test desktop reports as a failure.
    await app.fechar().catch((e) => console.log(`  (${e.message.split("\n")[0]})`));
  }
}

// Scrolls to the top again and again until the first message is drawn, or until nothing older comes for 15 s.
async function alcancar(js) {
  const t0 = Date.now();
  let menor = Infinity;
  let desde = Date.now();
  for (;;) {
    const r = await js(`
      const l = document.querySelector('.mensagens');
      l.scrollTop = 0;
      const ids = [...l.querySelectorAll('.linha[data-id]')].map((e) => Number(e.dataset.id));
      return { menor: Math.min(...ids) };`);
    if (r.menor < menor) {
      menor = r.menor;
      desde = Date.now();
    }
    if (menor <= idDaLonga(1)) return { todas: true, alcancadas: MENSAGENS, s: (Date.now() - t0) / 1000 };
    if (Date.now() - desde > 15_000) return { todas: false, alcancadas: idDaLonga(MENSAGENS) - menor + 1, s: (Date.now() - t0 - 15_000) / 1000 };
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

function relatar(nome, r) {
  const f = (x) => `${x.toFixed(0)} ms`;
  const razao = (a, b) => `${(a / b).toFixed(2)}x`;
  const linha = (rotulo, app, estatica) => {
    const e = mediana(estatica);
    if (!app.length) {
      console.log(`  ${rotulo.padEnd(46)} ${"não concluída".padStart(13)}   estática ${f(e).padStart(8)}`);
      return;
    }
    const a = mediana(app);
    const n = app.length < estatica.length ? ` (${app.length} de ${estatica.length} rodadas)` : "";
    console.log(`  ${rotulo.padEnd(46)} ${f(a).padStart(13)}   estática ${f(e).padStart(8)}   ${razao(a, e).padStart(7)}${n}`);
  };
  console.log(`${nome}: medianas de ${r.listaEstatica.length} rodadas`);
  linha(`${CONVERSAS} conversas: início até a lista desenhada`, r.lista, r.listaEstatica);
  linha(`conversa de ${MENSAGENS} mensagens: primeira página`, r.abrir, r.abrirEstatica);
  for (let p = 0; p < PAGINAS; p++) {
    linha(
      `página antiga ${p + 1} (${PAGINA} mensagens)`,
      r.paginas.filter((x) => x.length > p).map((x) => x[p]),
      r.paginasEstatica.map((x) => x[p]),
    );
  }
  const a = r.alcance;
  console.log(
    a.todas
      ? `  rolando para cima: todas as ${MENSAGENS} mensagens alcançadas (${a.s.toFixed(1)} s)`
      : `  rolando para cima: para em ${a.alcancadas} de ${MENSAGENS} mensagens`,
  );
  for (const x of r.falhas) console.log(`  não concluído: ${x}`);
  for (const x of r.avisos) console.log(`  aviso: ${x}`);
}

const programas = [["atual", executavel, null]];
if (process.env.QUORLA_ANTES) {
  programas.unshift(["antes", process.env.QUORLA_ANTES, process.env.QUORLA_ANTES_ORIGEM || "http://localhost:4477"]);
}
console.log(`janelamento: ${RODADAS} rodadas por programa (máquina compartilhada: compare as razões, não os tempos)`);
const resultados = [];
for (const [nome, binario, origem] of programas) {
  // An earlier build may only know its compiled-in service origin: the service listens there for it.
  const servico = origem ? await iniciarServicoLocal(["--porta", new URL(origem).port]) : await iniciarServicoLocal();
  try {
    resultados.push([nome, await medirPrograma(nome, binario, servico, !origem)]);
  } catch (e) {
    console.log(`  [${nome}] a medida parou: ${e.message.split("\n")[0]}`);
  } finally {
    await servico.parar();
  }
}
for (const [nome, r] of resultados) relatar(nome, r);
