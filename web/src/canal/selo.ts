// `atualizarSelo`: keeps the dock badge equal to the store's unread total, calling `selo` only when it changes.
import { vooUnico } from "../apoio/vooUnico";
import { nativo } from "../nativo";

let ultimoTotal: number | null = null; // the last total passed to `selo`; none at page load

// Calls during an update make it read the total once more when it ends (a sync page asks on every page), so
// the badge still ends equal to the store's total.
const voo = vooUnico((emPassadas) => emPassadas(uma));

export function atualizarSelo(): Promise<void> {
  return voo.pedir();
}

async function uma(): Promise<void> {
  let total = 0;
  try {
    total = await nativo.banco.totalNaoLidas();
  } catch {
    total = 0;
  }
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
