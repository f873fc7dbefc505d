// How the page looks in the real window, drawn as this machine draws it (software, without compositing): the
// page's appearance and motion follow the GTK settings, its glass has a fill of its own, the layout keeps its
// pieces apart (meta line and text, hover bar and text, toast and media viewer, pickers without sideways scroll
// bars, previews with an ellipsis, the pinned day below the header, the viewer's caption styled), and axe-core's
// contrast rule finds no violation on the login screen, the list, a conversation and the settings, in both
// appearances; at rest the aurora is drawn as one picture, given up at the next input.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { modulosDaPagina } from "./lib/pagina.js";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";
import { janelasVisiveis } from "./lib/janelas.js";
import { execFileSync } from "node:child_process";

const AXE = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// A home folder whose GTK settings ask for `escuro` (dark appearance) and no animations.
function casaComAjustes({ escuro, semAnimacoes }) {
  const casa = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-aparencia-"));
  const pasta = path.join(casa, ".config", "gtk-3.0");
  fs.mkdirSync(pasta, { recursive: true });
  fs.writeFileSync(
    path.join(pasta, "settings.ini"),
    `[Settings]\ngtk-application-prefer-dark-theme=${escuro ? 1 : 0}\ngtk-enable-animations=${semAnimacoes ? 0 : 1}\n`,
  );
  return casa;
}

// axe-core's contrast rule over the page as drawn now: the violations, each as "text (ratio): selector".
async function contraste(app) {
  await app.executar(AXE + "\nreturn true;");
  return app.executarAssincrono(
    `const pronto = arguments[0];
     axe.run(document, { runOnly: { type: "rule", values: ["color-contrast"] }, resultTypes: ["violations"] })
       .then((r) => pronto(r.violations.flatMap((v) => v.nodes.map((n) =>
         (n.any[0]?.data?.contrastRatio ?? "?") + " " + n.target.join(" ") + " «" + (n.html || "").slice(0, 80) + "»"))),
             (e) => pronto(["axe falhou: " + e]));`,
  );
}

// Waits for entrance animations (rows fading in) to end, so that colours are read at rest.
const repousar = () => new Promise((r) => setTimeout(r, 1200));
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

for (const escuro of [false, true]) {
  describe(escuro ? "dark appearance, no animations" : "light appearance, animations on", () => {
    let servico, casa, app;
    before(async () => {
      servico = await iniciarServicoLocal();
      casa = casaComAjustes({ escuro, semAnimacoes: escuro });
      app = await abrirApp({ servico, casa });
    });
    after(async () => {
      await app?.fechar();
      await servico?.parar();
      fs.rmSync(casa, { recursive: true, force: true });
    });
    const js = (corpo, args = []) => app.executar(corpo, args);

    test("the page follows the GTK settings and fills its glass when drawn without compositing", async () => {
      const r = await js(`return {
        escuro: matchMedia("(prefers-color-scheme: dark)").matches,
        reduzido: matchMedia("(prefers-reduced-motion: reduce)").matches,
        semComposicao: document.documentElement.classList.contains("sem-composicao"),
      };`);
      assert.deepEqual(r, { escuro, reduzido: escuro, semComposicao: true });
      // Glass nearly opaque: what lies behind it cannot run into its text.
      const alfa = await js(`const v = document.createElement("div"); v.className = "vidro"; document.body.appendChild(v);
        const c = getComputedStyle(v).backgroundColor; v.remove();
        const m = c.match(/rgba?\\(([^)]+)\\)/); const p = m ? m[1].split(",").map(Number) : [];
        return p.length === 4 ? p[3] : 1;`);
      assert.ok(alfa >= 0.9, `glass alpha ${alfa}`);
    });

    test("the login screen, its sign-out notice included, has no contrast violation", async () => {
      await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
      // The notice as a forced sign-out leaves it, drawn by the page's own component.
      await js(`const a = document.querySelector(".entrar-lado");
        const d = document.createElement("div"); d.className = "entrar-aviso"; d.setAttribute("role", "status");
        d.innerHTML = "<span>Este computador foi desconectado pelo celular.</span>"; a.prepend(d); return true;`);
      await repousar();
      assert.deepEqual(await contraste(app), []);
      await js(`document.querySelector(".entrar-aviso")?.remove(); return true;`);
    });

    test("list, conversation and settings: no contrast violation, and the layout keeps its pieces apart", async () => {
      await aprovarPareamentoDoApp(servico, app);
      await ate(
        () => js("return [...document.querySelectorAll('.linha-titulo')].some((e) => e.textContent === 'Família');"),
        40_000,
        "a Família na lista",
      );
      await repousar();
      assert.deepEqual(await contraste(app), [], "the list");

      // A preview longer than its row ends in an ellipsis drawn by its own text box.
      const previa = await js(`const t = document.querySelector(".linha-previa-texto");
        t.textContent = "Uma prévia bem comprida ".repeat(12);
        const s = getComputedStyle(t);
        return { corta: t.scrollWidth > t.clientWidth, elipse: s.textOverflow, caixaDoTexto: s.display !== "flex" };`);
      assert.deepEqual(previa, { corta: true, elipse: "ellipsis", caixaDoTexto: true });

      await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Família').click(); return true;");
      await ate(() => js("return [...document.querySelectorAll('.bolha-texto')].some((e) => e.textContent.startsWith('A mesa de domingo'));"), 15_000, "as mensagens");
      await repousar();
      assert.deepEqual(await contraste(app), [], "the conversation");

      // The bubbles' and the composer's shadows are this theme's, drawn as pictures around them (no blur at each
      // repaint), and they take no clicks: a point just beside a bubble, or just above the composer, is not it.
      const sombra = await js(`const b = document.querySelector(".mensagens .linha .bolha"); const r = b.getBoundingClientRect();
        const antes = getComputedStyle(b, "::before"); const fora = document.elementFromPoint(r.left - 3, r.top + r.height / 2);
        const c = document.querySelector(".compositor-linha"); const rc = c.getBoundingClientRect();
        const acima = document.elementFromPoint(rc.left + rc.width / 2, rc.top - 6);
        return { classe: document.documentElement.classList.contains("sombras-em-imagem"), caixa: getComputedStyle(b).boxShadow,
          imagem: antes.borderImageSource.slice(0, 27), cliques: antes.pointerEvents, foraNaBolha: !!fora && b.contains(fora),
          compositor: [getComputedStyle(c).boxShadow, getComputedStyle(c, "::before").borderImageSource.slice(0, 27), !!acima && c.contains(acima)],
          tema: getComputedStyle(document.documentElement).getPropertyValue("--sombra-bolha").trim() };`);
      assert.deepEqual({ ...sombra, tema: undefined }, {
        classe: true, caixa: "none", imagem: 'url("data:image/png;base64,', cliques: "none", foraNaBolha: false,
        compositor: ["none", 'url("data:image/png;base64,', false], tema: undefined,
      });
      assert.match(sombra.tema, escuro ? /#000000/ : /#142846/, "the theme's shadow colour");

      // The hover bar sits above the first line of the bubble it belongs to (a group's sender name).
      const barra = await js(`const b = [...document.querySelectorAll(".mensagens .linha .bolha")].find((x) => x.querySelector(".bolha-nome") && x.querySelector(".bolha-acoes"));
        const acoes = b.querySelector(".bolha-acoes"); acoes.style.display = "flex";
        const r = { barra: acoes.getBoundingClientRect().bottom, nome: b.querySelector(".bolha-nome").getBoundingClientRect().top };
        acoes.style.display = ""; return r;`);
      assert.ok(barra.barra <= barra.nome + 0.5, `hover bar bottom ${barra.barra} over the name at ${barra.nome}`);

      // The full reaction palette: eight whole columns, no sideways scroll bar.
      const paleta = await js(`const b = [...document.querySelectorAll(".mensagens .linha .bolha")].find((x) => x.querySelector(".bolha-acoes button[title='Reagir']"));
        const acoes = b.querySelector(".bolha-acoes"); acoes.style.display = "flex";
        acoes.querySelector("button[title='Reagir']").click();
        return new Promise((ok) => setTimeout(() => { acoes.querySelector("button[title='Mais emojis']").click();
          setTimeout(() => { const g = acoes.querySelector(".reacoes-completas"); const itens = [...g.children].slice(0, 8);
            const gr = g.getBoundingClientRect();
            ok({ lateral: g.scrollWidth > g.clientWidth, dentro: itens.every((i) => { const r = i.getBoundingClientRect(); return r.left >= gr.left - 0.5 && r.right <= gr.left + g.clientWidth + 0.5; }),
                 linha: new Set(itens.map((i) => Math.round(i.getBoundingClientRect().top))).size });
            acoes.style.display = ""; }, 100); }, 100));`);
      assert.deepEqual(paleta, { lateral: false, dentro: true, linha: 1 });

      // The sticker picker: tiles fit the grid's columns; neither it nor its tabs scroll sideways.
      await js(`document.querySelector("button[title='Figurinhas']").click(); return true;`);
      await ate(() => js("return document.querySelectorAll('.figurinhas-grade .figurinha').length > 0;"), 15_000, "as figurinhas");
      const figurinhas = await js(`const g = document.querySelector(".figurinhas-grade"); const gr = g.getBoundingClientRect();
        const t = [...g.querySelectorAll(".figurinha")];
        return { lateral: g.scrollWidth > g.clientWidth, dentro: t.every((x) => { const r = x.getBoundingClientRect(); return r.right <= gr.left + g.clientWidth + 0.5; }),
                 abas: (() => { const a = document.querySelector(".figurinhas-abas"); const e = getComputedStyle(a);
                   return a.offsetHeight - a.clientHeight - parseFloat(e.borderTopWidth) - parseFloat(e.borderBottomWidth); })() };`);
      assert.deepEqual(figurinhas, { lateral: false, dentro: true, abas: 0 });
      await js(`document.querySelector(".figurinhas-painel")?.dispatchEvent(new MouseEvent("mouseout", { bubbles: true })); document.querySelector("button[title='Figurinhas']").click(); return true;`);

      // The pinned day label, once scrolled, lies below the header and never beside its own separator.
      // (The list is made short, so that the conversation's few messages scroll.)
      const dia = await js(`const m = document.querySelector(".mensagens");
        m.style.flex = "none"; m.style.height = "300px";
        m.scrollTop = 0; m.dispatchEvent(new Event("scroll"));
        return new Promise((ok) => requestAnimationFrame(() => { m.scrollTop = m.scrollHeight; m.dispatchEvent(new Event("scroll"));
          setTimeout(() => { const f = m.querySelector(".dia-fixo span"); const topo = document.querySelector(".conversa-topo").getBoundingClientRect().bottom;
            ok({ rolou: m.scrollTop, fixo: f ? f.getBoundingClientRect().top - topo : null,
                 visiveis: [...m.querySelectorAll(".dia span")].filter((s) => { const r = s.getBoundingClientRect(); return r.bottom > topo && r.top < topo + 60; }).length }); }, 400); }));`);
      assert.ok(dia.fixo !== null && dia.fixo >= 0, `the pinned day ${JSON.stringify(dia)} px into the header`);
      assert.ok(dia.visiveis <= 1, `${JSON.stringify(dia)} day labels at the top`);
      await js(`const m = document.querySelector(".mensagens"); m.style.flex = ""; m.style.height = ""; return true;`);

      // The media viewer: its caption draws rich text, and a toast it raises lies above it and takes the click.
      await js(`[...document.querySelectorAll(".anexos-1 .anexo-visual")].pop().click(); return true;`);
      await ate(() => js("return !!document.querySelector('.visualizador .visualizador-legenda');"), 10_000, "o visualizador");
      const legenda = await js(`const l = document.querySelector(".visualizador-legenda");
        const b = document.createElement("span"); b.className = "b"; b.textContent = "negrito";
        const i = document.createElement("span"); i.className = "i"; i.textContent = "itálico"; l.append(b, i);
        const r = { b: getComputedStyle(b).fontWeight, i: getComputedStyle(i).fontStyle }; b.remove(); i.remove(); return r;`);
      assert.deepEqual(legenda, { b: "700", i: "italic" });
      await js(`document.querySelector(".visualizador button[title^='Copiar']").click(); return true;`);
      const aviso = await ate(
        () => js(`const a = document.querySelector(".avisos .aviso"); if (!a) return false; const r = a.getBoundingClientRect();
          const acima = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return [!!acima && a.contains(acima), a.textContent, acima ? acima.className : null];`),
        10_000,
        "o aviso sobre o visualizador",
      );
      assert.equal(aviso[0], true, `the toast lies under the viewer: ${JSON.stringify(aviso)}`);
      await js(`document.querySelector(".visualizador button[title^='Fechar']").click(); return true;`);

      await js(`document.querySelector(".trilho button[title^='Configurações']").click(); return true;`);
      await ate(() => js("return !!document.querySelector('.ajustes-secao');"), 10_000, "as configurações");
      await repousar();
      assert.deepEqual(await contraste(app), [], "the settings");
    });

    test("the aurora is one picture, standing at rest and drifting on by steps while the window is awake", async () => {
      // Untouched for its idle delay the window rests (bench/aurora_em_quadro.mjs compares the picture with the spots).
      const estado = () =>
        js(`const q = document.querySelector('.aurora-quadro');
            const tempo = document.querySelector('.aurora-mancha')?.getAnimations()[0]?.currentTime ?? null;
            return [!!document.querySelector('.aurora.em-quadro'), document.querySelectorAll('.aurora-quadro').length,
                    q ? q.dataset.deriva : null, tempo];`);
      await ate(async () => (await js("return document.documentElement.hasAttribute('data-repouso');")), 20_000, "o repouso");
      await ate(async () => (await estado())[0], 20_000, "a aurora em quadro");
      const repousando = await estado();
      assert.deepEqual(repousando.slice(0, 2), [true, 1]);
      await pausa(2500);
      const parada = await estado();
      assert.equal(parada[3], repousando[3], "at rest the spots stand still");
      assert.equal(parada[2], repousando[2], "at rest the picture stays as it was");

      await js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' })); return true;");
      await pausa(2500);
      const acordada = await estado();
      assert.deepEqual(acordada.slice(0, 2), [true, 1], "awake, the aurora is still one picture");
      if (escuro) {
        // This home asks for reduced motion: the spots have no drift, and the picture stands awake too.
        assert.equal(acordada[3], null);
        assert.equal(acordada[2], repousando[2], "with reduced motion the picture stays as it was");
      } else {
        assert.ok(acordada[3] >= repousando[3] + 2000, `awake, the spots moved on by steps: ${repousando[3]} -> ${acordada[3]}`);
        assert.equal(acordada[2], String(acordada[3]), "and the picture was drawn again where they stand");
      }
    });
  });
}

// The meta line ("editada", the time, the ticks) never overlaps the last line of the text, whatever the length of
// that line, in own bubbles and others'.
describe("bubble meta line", () => {
  let ambiente, app;
  before(async () => {
    ambiente = await iniciarAmbiente();
    const modulos = await modulosDaPagina(ambiente.servico.origem);
    app = await abrirApp({ ambiente });
    await app.executar(modulos + "\nreturn true;");
  });
  after(async () => {
    await app?.fechar();
    await ambiente?.parar();
  });

  test("the last line of the text keeps clear of the meta line as drawn", async () => {
    const casos = [];
    for (const minha of [true, false]) {
      for (let n = 1; n <= 40; n += 3) {
        casos.push({
          status: minha ? "READ" : null,
          mensagem: { id: casos.length + 1, type: "TEXT", content: "palavra ".repeat(n).trim() + " fim", editedAt: "2026-01-01T10:01:00Z",
                      senderId: minha ? "usr-demo" : "usr-ana" },
        });
      }
    }
    const sobrepostos = await app.executarAssincrono(
      `const [casos, pronto] = arguments;
       window.quorlaTeste.bolhas.montar(casos);
       const ate = Date.now() + 10000;
       const desenhados = () => casos.every((_, i) => document.querySelector('[data-caso="' + i + '"] .bolha > .bolha-meta'));
       const medir = () => casos.flatMap((c, i) => {
         const b = document.querySelector('[data-caso="' + i + '"] .bolha');
         const meta = b.querySelector(":scope > .bolha-meta").getBoundingClientRect();
         const texto = b.querySelector(".bolha-texto");
         // The rectangles of the text's own characters, the spacer's unseen copy left out.
         const linhas = [];
         const andar = document.createTreeWalker(texto, NodeFilter.SHOW_TEXT);
         for (let n = andar.nextNode(); n; n = andar.nextNode()) {
           if (n.parentElement.closest(".bolha-espaco")) continue;
           const faixa = document.createRange(); faixa.selectNodeContents(n);
           linhas.push(...[...faixa.getClientRects()].filter((r) => r.width > 0));
         }
         const cruza = linhas.some((r) => r.right > meta.left + 0.5 && r.left < meta.right - 0.5 && r.bottom > meta.top + 0.5 && r.top < meta.bottom - 0.5);
         return cruza ? [(c.mensagem.senderId === "usr-demo" ? "own " : "other ") + c.mensagem.content.length] : [];
       });
       const esperar = () => (desenhados() || Date.now() > ate ? requestAnimationFrame(() => pronto(medir())) : setTimeout(esperar, 50));
       esperar();`,
      [casos],
    );
    assert.deepEqual(sobrepostos, []);
  });
});

// A larger system text scale reaches the page (it zooms it), and at the minimum window size the conversation keeps
// room for its header and composer.
describe("text scale 1.5", () => {
  let servico, ambiente, app;
  before(async () => {
    servico = await iniciarServicoLocal();
    ambiente = await iniciarAmbiente({ servico, variaveis: { GDK_DPI_SCALE: "1.5" } });
    app = await abrirApp({ ambiente });
  });
  after(async () => {
    await app?.fechar();
    await ambiente?.parar();
    await servico?.parar();
  });
  const js = (corpo, args = []) => app.executar(corpo, args);

  test("the page is zoomed and the conversation holds at 900 x 600", async () => {
    await ate(() => js("return !!document.querySelector('.entrar-imagem');"), 30_000, "o QR Code na tela");
    await aprovarPareamentoDoApp(servico, app);
    await ate(() => js("return [...document.querySelectorAll('.linha-titulo')].some((e) => e.textContent === 'Família');"), 40_000, "a lista");
    const [janela] = await ate(() => janelasVisiveis(ambiente).length && janelasVisiveis(ambiente), 10_000, "a janela");
    execFileSync("xdotool", ["windowsize", "--sync", janela, "900", "600"], { env: ambiente.env });
    await ate(() => js("return Math.abs(innerWidth - 600) <= 2;"), 10_000, "a página com 600 px de largura (900 / 1,5)");
    await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Família').click(); return true;");
    await ate(() => js("return !!document.querySelector('.compositor-texto');"), 15_000, "a conversa");
    const r = await js(`const c = document.querySelector(".conversa").getBoundingClientRect();
      const dentro = (sel) => [...document.querySelectorAll(sel)].every((e) => { const x = e.getBoundingClientRect(); return x.width === 0 || (x.left >= c.left - 0.5 && x.right <= c.right + 0.5); });
      return { largura: Math.round(c.width), topo: dentro(".conversa-topo .topo-botoes button"), compositor: dentro(".compositor-linha > *") };`);
    assert.ok(r.largura >= 280, `the conversation is ${r.largura} px wide`);
    assert.deepEqual({ topo: r.topo, compositor: r.compositor }, { topo: true, compositor: true });
  });
});
