// What an arrival into the open group costs the page, with one part of the drawing switched off at a time, in one
// program (the current test build): the group "cnv-familia" open, CHEGADAS messages 1.5 s apart for each variant,
// the variants taking turns over RODADAS rounds. Each variant is a stylesheet put into the page (VARIANTES, a JSON
// object of name → CSS; by default the entrance of new rows, the aurora, the message area's dotted background
// and the pictures of the bubbles' shadows), "base" being the page as it is.
// Figures per variant, medians over the rounds:
//   - main thread held per arrival: the time by which the page's animation frames came later than one display
//     frame (16.7 ms), counted over the frames that came more than 20 ms apart, divided by the arrivals;
//   - the longest gap between two frames (what a key typed then waits for at most);
//   - CPU of the web process (% of one core).
// A cost that one variant removes and the others do not is that part's share. The machine is shared: compare
// the variants of the same run, not runs with each other.
// Run: node bench/custo_por_chegada.mjs (after scripts/construir testes).
import { abrirComConversa, cpuPorParte, mediana, pausa, programas } from "./lib/programa.mjs";

const ABERTA = "cnv-familia";
const CHEGADAS = Number(process.env.CHEGADAS || 6);
const RODADAS = Number(process.env.RODADAS || 3);
const VARIANTES = process.env.VARIANTES ? JSON.parse(process.env.VARIANTES) : {
  "sem entrada": ".mensagens .linha { animation: none !important; }",
  "sem aurora": ".aurora-mancha, .aurora-ruido { display: none !important; }",
  "sem fundo pontilhado": ".mensagens { background-image: none !important; }",
  "sem sombras": ".bolha::before { display: none !important; }",
};
const nomes = ["base", ...Object.keys(VARIANTES)];

const app = await abrirComConversa(programas().at(-1), ABERTA);
try {
  // The frames' times, from a loop of animation frames that draws nothing itself.
  await app.js(`
    const s = document.createElement('style'); s.id = 'variante'; document.head.append(s);
    const m = (window.__quadros = { intervalos: [], ultimo: 0 });
    const quadro = (t) => { if (m.ultimo) m.intervalos.push(t - m.ultimo); m.ultimo = t; requestAnimationFrame(quadro); };
    requestAnimationFrame(quadro);
    return true;`);
  await pausa(5000);
  const r = Object.fromEntries(nomes.map((n) => [n, { preso: [], maior: [], cpu: [] }]));
  let n = 0;
  for (let rodada = 0; rodada < RODADAS; rodada++) {
    for (const v of nomes) {
      await app.js("document.getElementById('variante').textContent = arguments[0]; return true;", [VARIANTES[v] || ""]);
      await pausa(1500);
      await app.js("window.__quadros.intervalos = []; window.__quadros.ultimo = 0; return true;");
      const c0 = cpuPorParte(app.processos());
      const t0 = performance.now();
      for (let i = 0; i < CHEGADAS; i++) {
        n++;
        await app.servico.controle("POST", "mensagens", { conversationId: ABERTA, senderId: "usr-carla", content: `chegada ${n}, medindo o custo` });
        await pausa(1500);
      }
      const c1 = cpuPorParte(app.processos());
      const s = (performance.now() - t0) / 1000;
      const g = await app.js("return window.__quadros.intervalos;");
      r[v].preso.push(g.filter((x) => x > 20).reduce((a, x) => a + x - 16.7, 0) / CHEGADAS);
      r[v].maior.push(Math.max(0, ...g));
      r[v].cpu.push(((c1.web - c0.web) / s) * 100);
    }
    console.error(`rodada ${rodada + 1} de ${RODADAS}`);
  }
  console.log(`"${ABERTA}" aberta, ${CHEGADAS} chegadas por variante a cada 1,5 s, mediana de ${RODADAS} rodadas (máquina compartilhada e carregada)`);
  console.log("variante | thread principal presa por chegada (ms) | maior intervalo entre quadros (ms) | CPU web (% de um núcleo)");
  for (const v of nomes) console.log([v, mediana(r[v].preso).toFixed(0), mediana(r[v].maior).toFixed(0), mediana(r[v].cpu).toFixed(1)].join(" | "));
} finally {
  await app.fechar();
}
