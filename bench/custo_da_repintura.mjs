// What one repaint of a part of the window costs the web process, with one part of the drawing switched off at a
// time: the group "cnv-familia" open (a photo among its rows), the window at rest, each part (PARTES, names from
// TODAS separated by commas; all by default) made to repaint VEZES times, 10 a second, for each variant
// (VARIANTES, a JSON object of name -> CSS, as in bench/custo_por_chegada.mjs), the variants taking turns over
// RODADAS rounds. "rolagem" scrolls the message area up and back by one pixel (what each step of the wheel
// repaints); the others change an element's background to a nearly transparent colour (nothing drawn changes).
// Figures: CPU of the web process per repaint (ms), the median over the rounds. Compare within one run.
// Run: node bench/custo_da_repintura.mjs (after scripts/construir testes).
import { abrirComConversa, cpuPorParte, mediana, pausa, programas } from "./lib/programa.mjs";
import { ABERTA, chegadaDoTrafego } from "./lib/trafego.mjs";

const VEZES = Number(process.env.VEZES || 30);
const RODADAS = Number(process.env.RODADAS || 3);
const VARIANTES = process.env.VARIANTES ? JSON.parse(process.env.VARIANTES) : {
  "sem aurora": ".aurora-mancha, .aurora-ruido { display: none !important; }",
  "sem sombra do compositor": ".compositor-linha { box-shadow: none !important; }",
  "sem sombras das bolhas": ".bolha::before { display: none !important; }",
  "sem fotos": ".mensagens img { visibility: hidden !important; }",
};
const TODAS = {
  rolagem: ".mensagens", // scrolled up and back by one pixel: what each step of the wheel repaints
  mensagens: ".mensagens",
  lista: ".lista-rolagem",
  topo: ".conversa-topo",
  linha: ".grupo-da-linha:last-child",
};
// PARTES: some of those, by name, separated by commas.
const PARTES = process.env.PARTES
  ? Object.fromEntries(process.env.PARTES.split(",").map((p) => [p, TODAS[p]]))
  : TODAS;
const nomes = ["base", ...Object.keys(VARIANTES)];

const app = await abrirComConversa(programas().at(-1), ABERTA);
try {
  for (let n = 0; n < 6; n++) {
    await app.servico.controle("POST", "mensagens", chegadaDoTrafego(2 * n, { foto: 3, texto: "repintura", idDaFoto: "foto-repintura" }).corpo(app.servico.origem));
    await pausa(300);
  }
  await app.js("const s = document.createElement('style'); s.id = 'variante'; document.head.append(s); return true;");
  await pausa(12000); // the window comes to rest: the aurora stands still
  const r = Object.fromEntries(nomes.map((v) => [v, Object.fromEntries(Object.keys(PARTES).map((p) => [p, []]))]));
  for (let rodada = 0; rodada < RODADAS; rodada++) {
    for (const v of nomes) {
      await app.js("document.getElementById('variante').textContent = arguments[0]; return true;", [VARIANTES[v] || ""]);
      await pausa(800);
      for (const [parte, seletor] of Object.entries(PARTES)) {
        const c0 = cpuPorParte(app.processos());
        await app.jsAssincrono(`
          const [seletor, vezes, rolar, pronto] = arguments;
          const el = [...document.querySelectorAll(seletor)].at(-1);
          let i = 0;
          const passo = () => {
            if (!el || i >= vezes) { if (el) el.style.backgroundColor = ''; return pronto(true); }
            if (rolar) el.scrollTop += i++ % 2 ? 1 : -1;
            else el.style.backgroundColor = i++ % 2 ? 'rgba(0, 0, 0, 0.001)' : 'rgba(0, 0, 0, 0.002)';
            setTimeout(passo, 100);
          };
          passo();`, [seletor, VEZES, parte === "rolagem"]);
        await pausa(300);
        const c1 = cpuPorParte(app.processos());
        r[v][parte].push(((c1.web - c0.web) * 1000) / VEZES);
      }
    }
    console.error(`rodada ${rodada + 1} de ${RODADAS}`);
  }
  console.log(`"${ABERTA}" aberta, ${VEZES} repinturas por parte a 10 por segundo, mediana de ${RODADAS} rodadas`);
  console.log(["CPU web por repintura (ms)", ...Object.keys(PARTES)].join(" | "));
  for (const v of nomes) console.log([v, ...Object.keys(PARTES).map((p) => mediana(r[v][p]).toFixed(1))].join(" | "));
} finally {
  await app.fechar();
}
