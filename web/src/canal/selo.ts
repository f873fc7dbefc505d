// `atualizarSelo`: keeps the dock badge equal to the store's unread total, calling `selo` only when it changes.
import { nativo } from "../nativo";

let ultimoTotal: number | null = null; // the last total passed to `selo`; none at page load
let emCurso: Promise<void> | null = null;
let deNovo = false;

// Calls during an update make it read the total once more when it ends (a sync page asks on every page), so
// the badge still ends equal to the store's total.
export function atualizarSelo(): Promise<void> {
  if (emCurso) {
    deNovo = true;
    return emCurso;
  }
  const vez = (async () => {
    try {
      do {
        deNovo = false;
        await uma();
      } while (deNovo);
    } finally {
      emCurso = null;
    }
  })();
  emCurso = vez;
  return vez;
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
