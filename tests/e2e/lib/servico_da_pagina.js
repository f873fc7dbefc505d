// The local service on the port that the built page talks to (http://localhost:4477, the page's default origin).
// Only one test file can hold that port at a time: while another holds it, this waits for it to be free.
import { iniciarServicoLocal } from "./servico_local.js";

export const PORTA_DA_PAGINA = 4477;

export async function servicoDaPagina({ esperaMs = 240_000 } = {}) {
  const fim = Date.now() + esperaMs;
  for (;;) {
    try {
      return await iniciarServicoLocal(["--porta", String(PORTA_DA_PAGINA)]);
    } catch (e) {
      if (Date.now() > fim) throw new Error(`a porta ${PORTA_DA_PAGINA} não ficou livre: ${e.message}`);
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}
