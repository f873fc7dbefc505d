// Long lists and long conversations in the real window (Xvfb, software rendering), each figure beside a static
// page of the same rows in the same web view, measured in the same run; with QUORLA_ANTES (an earlier test
// build's executable) that build is measured too, so one run gives before and after.
//   - 2,000 conversations: from the start of the page to the list drawn (the list column filled with rows and a
//     frame drawn after), against a blank document given the same markup with all 2,000 rows;
//   - a 10,000-message conversation: from the click on it to its first page drawn (at the bottom), against the
//     same 60 rows written into a blank document;
//   - older pages 1..8: from the scroll to the top to the older rows drawn, against 60 rows put in front of the
//     static rows (the reader kept in place);
//   - how far scrolling up reaches (every message, or where it stops).
// Medians of RODADAS runs (default 5). Run: node bench/janelamento.mjs (after scripts/construir testes), or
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
const idDaLonga = (n) => PRIMEIRO_ID + CONVERSAS + n;

// Resolves at the second animation frame after `condicao` first holds: that frame starts once the first one,
// with the rows in it, has been drawn. Answers the page clock then and whether it already held at the start.
const QUANDO = `
  const quando = (condicao) => new Promise((ok) => {
    const ja = condicao();
    const passo = () => (condicao() ? requestAnimationFrame(() => requestAnimationFrame(() => ok({ t: performance.now(), ja }))) : requestAnimationFrame(passo));
    passo();
  });`;

const LISTA_CHEIA = `
  const cheia = () => {
    const r = document.querySelector('.lista-rolagem');
    const ls = r ? r.querySelectorAll('.linha-da-lista:not(.linha-arquivadas)') : [];
    if (ls.length < 2) return false;
    return ls[ls.length - 1].getBoundingClientRect().bottom >= r.getBoundingClientRect().bottom - 1;
  };`;

// The page's style sheets and its markup with the rows of `seletor` taken out (a marker in their place).
const MOLDE = `
  const [seletor, estilo] = arguments;
  const css = [...document.styleSheets].map((s) => { try { return [...s.cssRules].map((r) => r.cssText).join('\\n'); } catch { return ''; } }).join('\\n');
  const raiz = document.getElementById('root').cloneNode(true);
  const alvo = raiz.querySelector(seletor);
  alvo.innerHTML = '<!--LINHAS-->';
  if (estilo) alvo.setAttribute('style', estilo);
  return '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><style>' + css + '</style></head><body>' + raiz.outerHTML + '</body></html>';`;

const ESCREVER = `
  const [html, pronto] = arguments;
  ${QUANDO}
  const t0 = performance.now();
  document.open();
  document.write(html);
  document.close();
  const l = document.querySelector('.mensagens');
  if (l) l.scrollTop = l.scrollHeight;
  quando(() => true).then((r) => pronto(r.t - t0));`;

const ANTEPOR = `
  const [html, pronto] = arguments;
  ${QUANDO}
  const l = document.querySelector('.mensagens');
  const t0 = performance.now();
  const altura = l.scrollHeight;
  l.insertAdjacentHTML('afterbegin', html);
  l.scrollTop += l.scrollHeight - altura;
  quando(() => true).then((r) => pronto(r.t - t0));`;

const mediana = (xs) => {
  const o = [...xs].sort((a, b) => a - b);
  return o.length % 2 ? o[o.length >> 1] : (o[o.length / 2 - 1] + o[o.length / 2]) / 2;
};

async function medirPrograma(nome, binario, servico, passarOrigem) {
  const app = await abrirApp({ binario, servico, passarOrigem });
  const js = (corpo, args = []) => app.executar(corpo, args);
  const assinc = (corpo, args = []) => app.executarAssincrono(corpo, args);
  try {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 60_000, "o QR Code na tela");
    await aprovarPareamentoDoApp(servico, app);
    await ate(() => js("return !!document.querySelector('.principal');"), 60_000, "a janela principal");
    const s0 = Date.now();
    await semear(app, { conversas: CONVERSAS, mensagens: MENSAGENS });
    console.log(`  [${nome}] armazém semeado em ${((Date.now() - s0) / 1000).toFixed(1)} s`);

    const r = { lista: [], listaEstatica: [], abrir: [], abrirEstatica: [], paginas: [], paginasEstatica: [], avisos: new Set() };
    let alcance = null;
    for (let rodada = 0; rodada < RODADAS; rodada++) {
      // The list, from the start of the page.
      await app.navegar("app://localhost/");
      const lista = await assinc(`const pronto = arguments[0]; ${QUANDO} ${LISTA_CHEIA} quando(cheia).then(pronto);`);
      if (lista.ja) r.avisos.add("a lista já estava desenhada quando a medida começou (o tempo é um limite superior)");
      r.lista.push(lista.t);
      await ate(() => js("return document.querySelectorAll('.lista-rolagem .linha-da-lista').length > 0;"), 10_000, "a lista");
      const moldeDaLista = await js(MOLDE, [".lista-rolagem", ""]);
      const linhaDaLista = await js(`
        const l = [...document.querySelectorAll('.lista-rolagem .linha-da-lista')].find((e) => /^Contato \\d+$/.test(e.querySelector('.linha-titulo')?.textContent ?? ''));
        return { html: l.outerHTML, titulo: l.querySelector('.linha-titulo').textContent, previa: l.querySelector('.linha-previa').textContent };`);

      // The long conversation, from the click to its first page drawn.
      await js("window.scrollTo(0, 0); return true;");
      const abrir = await assinc(
        `const [ultima, pronto] = arguments; ${QUANDO}
         const achar = () => [...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa');
         quando(() => !!achar()).then(() => {
           const t0 = performance.now();
           achar().click();
           return quando(() => {
             const l = document.querySelector('.mensagens');
             return !!l && !!l.querySelector('.linha[data-id="' + ultima + '"]') && l.scrollHeight - l.scrollTop - l.clientHeight < 80;
           }).then((x) => pronto(x.t - t0));
         });`,
        [idDaLonga(MENSAGENS)],
      );
      r.abrir.push(abrir);
      const moldeDaConversa = await js(MOLDE, [".mensagens", "padding: 80px 22px 14px"]);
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
           const t0 = performance.now();
           l.scrollTop = 0;
           quando(() => [...l.querySelectorAll('.linha[data-id]')].some((e) => Number(e.dataset.id) <= limite)).then((x) => pronto(x.t - t0));`,
          [idDaLonga(MENSAGENS - PAGINA * p)],
        );
        paginas.push(t);
      }
      r.paginas.push(paginas);


      // The static pages in the same web view: a blank document of the program's own scheme.
      const linhaHtml = (n) => {
        const m = Math.floor(n / 3) % 2 ? moldesDeLinha.minha : moldesDeLinha.outra;
        return m.html.split(`data-id="${m.id}"`).join(`data-id="${idDaLonga(n)}"`).split(m.texto).join(textoDaLonga(n));
      };
      const linhasDe = (de, ate) => Array.from({ length: ate - de + 1 }, (_, i) => linhaHtml(de + i)).join("");
      const todasAsConversas = Array.from({ length: CONVERSAS }, (_, i) =>
        linhaDaLista.html.split(linhaDaLista.titulo).join(`Contato ${i}`).split(linhaDaLista.previa).join(`Última mensagem do contato ${i}`),
      ).join("");
      await app.navegar("app://localhost/estatica-de-bench");
      r.listaEstatica.push(await assinc(ESCREVER, [moldeDaLista.replace("<!--LINHAS-->", todasAsConversas)]));
      await app.navegar("app://localhost/estatica-de-bench");
      r.abrirEstatica.push(await assinc(ESCREVER, [moldeDaConversa.replace("<!--LINHAS-->", linhasDe(MENSAGENS - PAGINA + 1, MENSAGENS))]));
      const estaticas = [];
      for (let p = 1; p <= PAGINAS; p++) {
        await new Promise((ok) => setTimeout(ok, 100));
        estaticas.push(await assinc(ANTEPOR, [linhasDe(MENSAGENS - PAGINA * (p + 1) + 1, MENSAGENS - PAGINA * p)]));
      }
      r.paginasEstatica.push(estaticas);
      const ms = (x) => x.toFixed(0);
      process.stdout.write(
        `  [${nome}] rodada ${rodada + 1}/${RODADAS}: lista ${ms(lista.t)} (estática ${ms(r.listaEstatica.at(-1))}), ` +
          `primeira página ${ms(abrir)} (estática ${ms(r.abrirEstatica.at(-1))}), páginas ${paginas.map(ms).join(" ")} ` +
          `(estáticas ${estaticas.map(ms).join(" ")})\n`,
      );
    }
    // How far scrolling up goes, once, in the long conversation opened again.
    await app.navegar("app://localhost/");
    await assinc(`const pronto = arguments[0]; ${QUANDO}
      const achar = () => [...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa');
      quando(() => !!achar()).then(() => { achar().click(); return quando(() => !!document.querySelector('.mensagens .linha')); }).then(() => pronto(true));`);
    alcance = await alcancar(js);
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
      return { menor: Math.min(...ids), inicio: !!l.querySelector('.nota-inicio') };`);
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
    const a = mediana(app);
    const e = mediana(estatica);
    console.log(`  ${rotulo.padEnd(46)} ${f(a).padStart(9)}   estática ${f(e).padStart(8)}   ${razao(a, e).padStart(7)}`);
  };
  console.log(`${nome}: medianas de ${r.lista.length} rodadas`);
  linha(`${CONVERSAS} conversas: início até a lista desenhada`, r.lista, r.listaEstatica);
  linha(`conversa de ${MENSAGENS} mensagens: primeira página`, r.abrir, r.abrirEstatica);
  for (let p = 0; p < PAGINAS; p++) {
    linha(`página antiga ${p + 1} (${PAGINA} mensagens)`, r.paginas.map((x) => x[p]), r.paginasEstatica.map((x) => x[p]));
  }
  const a = r.alcance;
  console.log(
    a.todas
      ? `  rolando para cima: todas as ${MENSAGENS} mensagens alcançadas (${a.s.toFixed(1)} s)`
      : `  rolando para cima: para em ${a.alcancadas} de ${MENSAGENS} mensagens`,
  );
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
  } finally {
    await servico.parar();
  }
}
for (const [nome, r] of resultados) relatar(nome, r);
