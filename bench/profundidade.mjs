// Deep in a 100,000-message conversation, in the real window (Xvfb, software rendering, an ordinary session's
// compositing), for each program set side by side (bench/lib/programa.mjs; QUORLA_ANTES adds an earlier build).
//
// The store is seeded through the program's own commands with one conversation of TOTAL messages; the page
// starts afresh, the conversation opens at its newest message, and the reader scrolls to the top again and
// again, each older page as soon as the last one is drawn, down to the first message. Figures:
//   - an older page's cost, from the scroll to the top to its rows drawn (the second animation frame after a
//     row of the page is in the document), as the median of PAGINAS_POR_MARCA pages right after the start and
//     of those that bring the messages read through to 1,000 / 10,000 / 50,000 / 100,000;
//   - the web process's memory (PSS and anonymous, from smaps_rollup) at those marks, 2 s after the last page;
//     and what each message read through keeps (the growth from the start, per message);
//   - the baseline, in the same web view and the same run, before the descent: the conversation column with its
//     60 newest rows written into a blank document of the program's own scheme, then 60 rows put in front of
//     the static rows as many times (the reader kept in place), and the web process's memory with that static
//     document. Page costs are also given as ratios to the static page.
// A program that has not reached a mark within PRAZO_MIN minutes stops there and says how far it got.
// Run: node bench/profundidade.mjs (after scripts/construir testes), or bench/rodar profundidade. SO=antes or
// SO=agora measures one program only (two runs may then go side by side; the machine is shared either way).
import { aprovarPareamentoDoApp } from "../tests/e2e/lib/servico_da_pagina.js";
import { PRIMEIRO_ID, semear, textoDaLonga } from "../tests/e2e/lib/armazem_da_pagina.js";
import { abrirPrograma, ate, mediana, memoria, pausa, programas } from "./lib/programa.mjs";

const TOTAL = Number(process.env.TOTAL || 100_000);
const MARCAS = (process.env.MARCAS || "1000,10000,50000,100000").split(",").map(Number).filter((n) => n > 0 && n <= TOTAL);
const PAGINAS_POR_MARCA = Number(process.env.PAGINAS_POR_MARCA || 7);
const PRAZO_MIN = Number(process.env.PRAZO_MIN || 40);
const PAGINA = 60;
const ULTIMA = PRIMEIRO_ID + TOTAL; // the newest message's id (no other conversation is seeded)
const PAGINA_DO_APP = "app://localhost/index.html";
const EM_BRANCO = "app://localhost/estatica-de-bench.html";

const CHAMAR = `
  const [nome, args, pronto] = arguments;
  window.webkit.messageHandlers.quorla.postMessage(nome + "\\n" + JSON.stringify(args))
    .then((texto) => pronto({ texto }), (e) => pronto({ erro: e && e.message !== undefined ? e.message : String(e) }));`;

// Resolves at the second animation frame after `condicao` first holds, with the page clock then.
const QUANDO = `
  const quando = (condicao, prazo) => new Promise((ok) => {
    const limite = performance.now() + prazo;
    const passo = () => {
      if (condicao()) return requestAnimationFrame(() => requestAnimationFrame(() => ok({ t: performance.now(), ok: true })));
      if (performance.now() > limite) return ok({ t: performance.now(), ok: false });
      requestAnimationFrame(passo);
    };
    passo();
  });`;

// Older pages from the current place, one after another: page p (counted from the opening) is drawn once a row
// with an id at or below ULTIMA - 60 p is in the document. Answers each page's time, up to `ate` pages or 240 s.
const DESCER = `
  const [de, ate, ultima, pronto] = arguments;
  ${QUANDO}
  const l = document.querySelector('.mensagens');
  const menor = () => { let m = Infinity; for (const e of l.querySelectorAll('.linha[data-id]')) m = Math.min(m, Number(e.dataset.id)); return m; };
  const tempos = [];
  const fim = performance.now() + 240000;
  (async () => {
    for (let p = de; p <= ate && performance.now() < fim; p++) {
      const alvo = ultima - ${PAGINA} * p;
      const t0 = performance.now();
      l.scrollTop = 0;
      const r = await quando(() => menor() <= alvo, 60000);
      if (!r.ok) return pronto({ tempos, parou: 'página ' + p + ': mais antiga no documento ' + (ultima - menor() + 1) + ' de baixo para cima' });
      tempos.push(r.t - t0);
    }
    pronto({ tempos });
  })();`;

// The page's style sheets and its markup, the rows of `.mensagens` taken out (a marker in their place) and the
// conversation list emptied, as a static document.
const MOLDE = `
  const css = [...document.styleSheets].map((s) => { try { return [...s.cssRules].map((r) => r.cssText).join('\\n'); } catch { return ''; } }).join('\\n');
  const raiz = document.getElementById('root').cloneNode(true);
  const lista = raiz.querySelector('.lista-rolagem');
  if (lista) lista.innerHTML = '';
  const alvo = raiz.querySelector('.mensagens');
  alvo.innerHTML = '<!--LINHAS-->';
  alvo.setAttribute('style', 'padding: 80px 22px 14px');
  const ls = [...document.querySelectorAll('.mensagens .linha[data-id]')];
  const um = (minha) => { const l = ls.find((e) => e.classList.contains('minha') === minha && !e.querySelector('.bolha-resposta')); return { html: l.outerHTML, id: l.dataset.id, texto: l.querySelector('.bolha-texto').textContent }; };
  return { html: '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><style>' + css + '</style></head><body>' + raiz.outerHTML + '</body></html>', minha: um(true), outra: um(false) };`;

const ESCREVER = `
  const [html, pronto] = arguments;
  ${QUANDO}
  document.open();
  document.write(html);
  document.close();
  const l = document.querySelector('.mensagens');
  l.scrollTop = l.scrollHeight;
  quando(() => true, 1000).then(() => pronto(true));`;

const ANTEPOR = `
  const [html, pronto] = arguments;
  ${QUANDO}
  const l = document.querySelector('.mensagens');
  const t0 = performance.now();
  const altura = l.scrollHeight;
  l.insertAdjacentHTML('afterbegin', html);
  l.scrollTop += l.scrollHeight - altura;
  quando(() => true, 1000).then((r) => pronto(r.t - t0));`;

const ACHAR_LONGA = `[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Conversa longa')`;

async function medir(programa) {
  const p = await abrirPrograma(programa);
  const chamar = async (nome, args = {}) => {
    const r = await p.jsAssincrono(CHAMAR, [nome, args]);
    if ("erro" in r) return r;
    return { ok: typeof r.texto === "string" ? JSON.parse(r.texto) : (r.texto ?? null) };
  };
  const app = { chamar };
  let aberturas = 0;
  const abrirDocumento = async (url) => {
    const antes = await p.js("return performance.timeOrigin;");
    await p.sessao.navegar(url);
    await ate(() => p.js("return document.readyState === 'complete' && performance.timeOrigin !== arguments[0];", [antes]), 30_000, url);
  };
  const mem = async () => {
    await pausa(2000);
    const m = memoria(p.processos());
    return { pss: m.web, anon: m.webAnonima };
  };
  const abrirConversa = async () => {
    await abrirDocumento(`${PAGINA_DO_APP}?vez=${++aberturas}`);
    await ate(() => p.js(`return !!${ACHAR_LONGA};`), 60_000, "a conversa longa na lista");
    await p.js(`${ACHAR_LONGA}.click(); return true;`);
    await ate(
      () => p.js(`const l = document.querySelector('.mensagens'); return !!l && !!l.querySelector('.linha[data-id="${ULTIMA}"]') && l.scrollHeight - l.scrollTop - l.clientHeight < 80;`),
      60_000,
      "a mensagem mais nova",
    );
    await pausa(500);
  };
  const nome = programa.nome;
  try {
    await ate(() => p.js("return !!document.querySelector('.entrar-imagem');"), 60_000, "o QR Code na tela");
    await aprovarPareamentoDoApp(p.servico, app);
    await ate(() => p.js("return !!document.querySelector('.principal');"), 60_000, "a janela principal");
    const s0 = Date.now();
    await semear(app, { mensagens: TOTAL });
    console.log(`  [${nome}] ${TOTAL} mensagens semeadas em ${((Date.now() - s0) / 1000).toFixed(0)} s`);

    // The baseline: the same rows in a static document of the same web view.
    await abrirConversa();
    const molde = await p.js(MOLDE);
    const linhaHtml = (n) => {
      const m = Math.floor(n / 3) % 2 ? molde.minha : molde.outra;
      return m.html.split(`data-id="${m.id}"`).join(`data-id="${PRIMEIRO_ID + n}"`).split(m.texto).join(textoDaLonga(n));
    };
    const linhasDe = (de, ate) => Array.from({ length: ate - de + 1 }, (_, i) => linhaHtml(de + i)).join("");
    await abrirDocumento(`${EM_BRANCO}?vez=${++aberturas}`);
    await p.jsAssincrono(ESCREVER, [molde.html.replace("<!--LINHAS-->", linhasDe(TOTAL - PAGINA + 1, TOTAL))]);
    const estaticas = [];
    for (let k = 1; k <= PAGINAS_POR_MARCA; k++) {
      await pausa(100);
      estaticas.push(await p.jsAssincrono(ANTEPOR, [linhasDe(TOTAL - PAGINA * (k + 1) + 1, TOTAL - PAGINA * k)]));
    }
    const memEstatica = await mem();

    // The descent, in a page started afresh.
    await abrirConversa();
    const r = { nome, estatica: mediana(estaticas), memEstatica, marcas: [], parou: null };
    const t0 = Date.now();
    let pagina = 1;
    const paginas = async (ate) => {
      const x = await p.jsAssincrono(DESCER, [pagina, ate, ULTIMA]);
      pagina += x.tempos.length;
      if (x.parou) r.parou = x.parou;
      return x.tempos;
    };
    const marcar = async (rotulo, lidas) => {
      const tempos = await paginas(pagina + PAGINAS_POR_MARCA - 1);
      if (tempos.length < PAGINAS_POR_MARCA) return false;
      r.marcas.push({ rotulo, lidas, pagina: mediana(tempos), mem: await mem() });
      const u = r.marcas.at(-1);
      console.log(`  [${nome}] ${rotulo}: página ${u.pagina.toFixed(0)} ms, PSS ${u.mem.pss.toFixed(0)} MB, anônima ${u.mem.anon.toFixed(0)} MB (${((Date.now() - t0) / 1000).toFixed(0)} s)`);
      return true;
    };
    if (await marcar("início", PAGINA)) {
      for (const m of MARCAS) {
        // Read through to just before the mark: the pages measured are those that bring the loaded messages to
        // it (the last mark is the top of the conversation, with no page past it).
        const ate = Math.ceil(m / PAGINA) - 1 - PAGINAS_POR_MARCA;
        while (pagina < ate && !r.parou) {
          if (Date.now() - t0 > PRAZO_MIN * 60_000) {
            r.parou = `prazo de ${PRAZO_MIN} min: ${pagina * PAGINA} mensagens lidas`;
            break;
          }
          await paginas(Math.min(ate, pagina + 400));
        }
        if (r.parou || !(await marcar(`depois de ${m}`, m))) break;
      }
    }
    // What stays once the program has been left alone a while (its collector and allocator have had time).
    if (r.marcas.length) r.parado = await pausa(30_000).then(mem);
    return r;
  } finally {
    await p.fechar().catch((e) => console.log(`  (${e.message.split("\n")[0]})`));
  }
}

function relatar(r) {
  const ms = (x) => `${x.toFixed(0)} ms`;
  const mb = (x) => `${x.toFixed(0)} MB`;
  console.log(`${r.nome}: página estática ${ms(r.estatica)}; documento estático PSS ${mb(r.memEstatica.pss)}, anônima ${mb(r.memEstatica.anon)}`);
  const inicio = r.marcas[0];
  for (const m of r.marcas) {
    const cresc = m === inicio ? "" : `   +${(((m.mem.anon - inicio.mem.anon) * 1024) / (m.lidas - inicio.lidas)).toFixed(2)} KiB anônimos por mensagem lida`;
    console.log(
      `  ${m.rotulo.padEnd(20)} página ${ms(m.pagina).padStart(8)} (${(m.pagina / r.estatica).toFixed(2)}x a estática)` +
        `   PSS ${mb(m.mem.pss).padStart(7)} (${(m.mem.pss / r.memEstatica.pss).toFixed(2)}x)   anônima ${mb(m.mem.anon).padStart(7)} (${(m.mem.anon / r.memEstatica.anon).toFixed(2)}x)${cresc}`,
    );
  }
  if (r.parado) console.log(`  30 s parado depois da última marca: PSS ${mb(r.parado.pss)}, anônima ${mb(r.parado.anon)}`);
  if (r.marcas.length > 1) {
    const u = r.marcas.at(-1);
    console.log(`  custo da página: ${(u.pagina / inicio.pagina).toFixed(2)}x do início depois de ${u.lidas} mensagens lidas`);
  }
  if (r.parou) console.log(`  parou: ${r.parou}`);
}

const lista = programas().filter((x) => !process.env.SO || x.nome === process.env.SO);
console.log(`profundidade: conversa de ${TOTAL} mensagens, ${PAGINAS_POR_MARCA} páginas por marca (máquina compartilhada: compare as razões)`);
const resultados = [];
for (const programa of lista) {
  try {
    resultados.push(await medir(programa));
  } catch (e) {
    console.log(`  [${programa.nome}] a medida parou: ${e.message.split("\n")[0]}`);
  }
}
for (const r of resultados) relatar(r);
