// `atualizarSelo`: keeps the dock badge equal to the store's unread total, calling `selo` only when it changes.
import { vooUnico } from "../apoio/vooUnico";
import { nativo } from "../nativo";

let ultimoTotal: number | null = null; // the last total passed to `selo`; none at page load

// The total is a sum over every stored conversation, so its cost grows with the store, while a sync backlog
// asks for it on every page: in a burst, each read starts only after a pause of some times what the last one
// took (never more than a couple of seconds), so the reads keep to a small share of the time whatever the
// store's size. A read quicker than a few milliseconds (a small account) never waits. Calls during a pass (its
// pause included) make it read once more when it ends, so the badge still ends equal to the store's total.
const LEITURA_QUE_ESPERA_MS = 5;
const PAUSA_POR_LEITURA = 8;
const PAUSA_MAXIMA_MS = 2000;
let fimDaUltima = -Infinity;
let duracaoDaUltima = 0;

const voo = vooUnico((emPassadas) => emPassadas(uma));

export function atualizarSelo(): Promise<void> {
  return voo.pedir();
}

async function uma(): Promise<void> {
  if (duracaoDaUltima >= LEITURA_QUE_ESPERA_MS) {
    const falta = fimDaUltima + Math.min(duracaoDaUltima * PAUSA_POR_LEITURA, PAUSA_MAXIMA_MS) - performance.now();
    if (falta > 0) await new Promise((ok) => setTimeout(ok, falta));
  }
  const inicio = performance.now();
  let total = 0;
  try {
    total = await nativo.banco.totalNaoLidas();
  } catch {
    total = 0;
  }
  fimDaUltima = performance.now();
  duracaoDaUltima = fimDaUltima - inicio;
  if (total === ultimoTotal) return;
  ultimoTotal = total;
  try {
    await nativo.selo(total);
  } catch {
    // badge cosmetics
  }
}

// Sign-out: the badge goes to 0, which counts as the last total passed.
export async function zerarSelo(): Promise<void> {
  ultimoTotal = 0;
  try {
    await nativo.selo(0);
  } catch {
    // badge cosmetics
  }
}
