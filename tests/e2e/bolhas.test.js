// The delivery ticks of the user's own bubbles as the real web view draws them: read and failed keep their
// colours in text bubbles and on the dark pill of media-only and sticker bubbles; the others take the meta colour.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { modulosDaPagina } from "./lib/pagina.js";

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

const foto = { id: "a1", type: "IMAGE", mimeType: "image/png", width: 40, height: 30, url: null };
const formas = {
  texto: { type: "TEXT", content: "oi" },
  midia: { type: "IMAGE", content: "", attachments: [foto] },
  figurinha: { type: "STICKER", content: "", sticker: { packId: "p", stickerId: "s", url: "", emoji: "😀" } },
};
// Each state's expected colour, as a CSS colour the page resolves.
const esperado = { READ: "var(--lida)", FAILED: "var(--perigo)", DELIVERED: null, SENT: null };
const semCor = { texto: "var(--bolha-minha-meta)", midia: "#fff", figurinha: "#fff" };

test("own bubbles colour their ticks by state in text, media-only and sticker bubbles", async () => {
  const casos = [];
  for (const [forma, m] of Object.entries(formas)) {
    for (const status of Object.keys(esperado)) {
      const id = status === "FAILED" ? null : casos.length + 1;
      casos.push({ forma, status, mensagem: { ...m, id, localStatus: status === "FAILED" ? "FAILED" : undefined } });
    }
  }
  const cores = await app.executarAssincrono(
    `const [casos, pronto] = arguments;
     window.quorlaTeste.bolhas.montar(casos);
     // The cases draw on React's schedule: wait until every bubble's tick is there (or 10 s went by).
     const ate = Date.now() + 10000;
     const desenhados = () => casos.every((_, i) => document.querySelector('[data-caso="' + i + '"] .bolha .bolha-meta .tick'));
     const quandoDesenhados = (f) => (desenhados() || Date.now() > ate ? f() : setTimeout(() => quandoDesenhados(f), 50));
     quandoDesenhados(() => requestAnimationFrame(() => setTimeout(() => {
       const cor = (css) => { const p = document.createElement("span"); p.style.color = css; document.body.appendChild(p);
                              const c = getComputedStyle(p).color; p.remove(); return c; };
       pronto(casos.map((c, i) => {
         const bolha = document.querySelector('[data-caso="' + i + '"] .bolha');
         const tick = bolha && bolha.querySelector(".bolha-meta .tick");
         return { classe: bolha && bolha.className, cor: tick ? getComputedStyle(tick).color : null };
       }).map((r, i) => ({ ...r, esperada: cor(casos[i].esperada) })));
     }, 50)));`,
    [casos.map((c) => ({ ...c, esperada: esperado[c.status] ?? semCor[c.forma] }))],
  );
  const resumo = (lista) => lista.map((c, i) => `${casos[i].forma} ${casos[i].status}: ${c}`);
  assert.deepEqual(resumo(cores.map((c) => c.cor)), resumo(cores.map((c) => c.esperada)));
  // The cases drew the bubble shapes they name.
  assert.deepEqual(
    [...new Set(cores.map((c) => c.classe.split(" ").find((k) => k.startsWith("so-")) ?? "texto"))],
    ["texto", "so-midia", "so-figurinha"],
  );
});
