// The aurora at rest drawn as one picture, against its spots and noise drawn as before, in one program and the
// same state: the group "cnv-familia" open and left untouched until the window rests, a picture of the window,
// then the same with the picture hidden and the spots shown, in the light and the dark appearance. Prints the
// pixels that differ by more than 2 levels (the composer's caret may blink between the two). bench/custo_por_chegada
// gives what the picture saves: VARIANTES='{"sem quadro": ".aurora-quadro{display:none!important}
// .aurora.em-quadro > *{visibility:visible!important}"}'.
// Then the same awake, where the picture is drawn again at each step of the drift: both shots within one step.
// Run: node bench/aurora_em_quadro.mjs [FOLDER] (default /tmp/quorla-aurora).
import fs from "node:fs";
import path from "node:path";
import { abrirComConversa, casaComAparencia, pausa, programas } from "./lib/programa.mjs";
import { ABERTA } from "./lib/trafego.mjs";
import { diferencaDePixels, pixelsDoPng } from "../tests/e2e/lib/imagens.js";

const pasta = process.argv[2] || "/tmp/quorla-aurora";
fs.mkdirSync(pasta, { recursive: true });

const casa = (escuro) => casaComAparencia(escuro, "quorla-aurora-");

for (const escuro of [false, true]) {
  const c = casa(escuro);
  const app = await abrirComConversa(programas().at(-1), ABERTA, { casa: c });
  try {
    await pausa(12_000);
    const [emQuadro, foco] = await app.js("return [!!document.querySelector('.aurora.em-quadro .aurora-quadro'), document.hasFocus()];");
    const tema = escuro ? "escuro" : "claro";
    const quadro = path.join(pasta, `quadro-${tema}.png`);
    await app.foto(quadro);
    await app.js(`const s = document.createElement('style');
      s.textContent = '.aurora-quadro { display: none !important; } .aurora.em-quadro > * { visibility: visible !important; }';
      document.head.append(s); return true;`);
    await pausa(1500);
    const manchas = path.join(pasta, `manchas-${tema}.png`);
    await app.foto(manchas);
    const { diferentes, maior } = diferencaDePixels(pixelsDoPng(fs.readFileSync(quadro)), pixelsDoPng(fs.readFileSync(manchas)));
    console.log(`${tema}: em quadro ${emQuadro} (foco ${foco}); ${diferentes} pixels diferentes (mais de 2 níveis), diferença maior ${maior}`);

    // Awake, the picture is drawn again at each step of the drift: the spots and the picture shot within one step.
    await app.js("document.head.lastElementChild.remove(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' })); return true;");
    await pausa(2500);
    const deriva = () => app.js("return document.querySelector('.aurora-quadro')?.dataset.deriva ?? null;");
    let acordada = null;
    for (let tentativa = 0; tentativa < 8 && !acordada; tentativa++) {
      const antes = await deriva();
      const quadroAcordado = path.join(pasta, `quadro-acordado-${tema}.png`);
      await app.foto(quadroAcordado);
      await app.js(`const s = document.createElement('style');
        s.textContent = '.aurora-quadro { display: none !important; } .aurora.em-quadro > * { visibility: visible !important; }';
        document.head.append(s); return true;`);
      const manchasAcordadas = path.join(pasta, `manchas-acordadas-${tema}.png`);
      await app.foto(manchasAcordadas);
      await app.js("document.head.lastElementChild.remove(); return true;");
      if (antes !== null && antes === (await deriva())) {
        acordada = { antes, ...diferencaDePixels(pixelsDoPng(fs.readFileSync(quadroAcordado)), pixelsDoPng(fs.readFileSync(manchasAcordadas))) };
      }
    }
    console.log(acordada
      ? `${tema}, acordada (deriva em ${acordada.antes} ms): ${acordada.diferentes} pixels diferentes (mais de 2 níveis), diferença maior ${acordada.maior}`
      : `${tema}, acordada: nenhum par de fotos no mesmo passo da deriva`);
  } finally {
    await app.fechar();
    fs.rmSync(c, { recursive: true, force: true });
  }
}
