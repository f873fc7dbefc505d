// The aurora at rest drawn as one picture, against its spots and noise drawn as before, in one program and the
// same state: the group "cnv-familia" open and left untouched until the window rests, a picture of the window,
// then the same with the picture hidden and the spots shown, in the light and the dark appearance. Prints the
// pixels that differ by more than 2 levels (the composer's caret may blink between the two). bench/custo_por_chegada
// gives what the picture saves: VARIANTES='{"sem quadro": ".aurora-quadro{display:none!important}
// .aurora.em-quadro > *{visibility:visible!important}"}'.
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
  } finally {
    await app.fechar();
    fs.rmSync(c, { recursive: true, force: true });
  }
}
