// Pairing the application that a test started with its own local service: approve the pending pairing of this
// application's device (`app` from abrirApp), never merely the newest one. Answers that pairing's record from the
// control API's state.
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
