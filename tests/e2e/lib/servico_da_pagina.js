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

// Every instance of the application that other tests start talks to the same port and shows its own QR code:
// approve the pairing of this application's device (`app` from abrirApp), never merely the newest one. Answers
// that pairing's record from the control API's state.
export async function aprovarPareamentoDoApp(servico, app, { esperaMs = 30_000, ...aprovacao } = {}) {
  const r = await app.chamar("aparelho", {});
  if ("erro" in r) throw new Error("aparelho: " + r.erro);
  const fim = Date.now() + esperaMs;
  for (;;) {
    const { pareamentos } = await servico.controle("GET", "estado");
    const meus = pareamentos.filter((p) => p.device?.deviceId === r.ok.deviceId && p.status === "PENDING");
    const ultimo = meus[meus.length - 1];
    if (ultimo) {
      await servico.controle("POST", "pareamentos/aprovar", { ...aprovacao, pairingId: ultimo.pairingId });
      return ultimo;
    }
    if (Date.now() > fim) throw new Error("nenhum pareamento deste aparelho");
    await new Promise((ok) => setTimeout(ok, 100));
  }
}
