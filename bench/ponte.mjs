// Round trip of the command bridge in the real window: a trivial command and a 5 MiB raw body.
// Run: node bench/ponte.mjs (after scripts/construir testes). Prints median and p95 in milliseconds.
import { abrirApp } from "../tests/e2e/lib/app.js";

const app = await abrirApp();
try {
  await app.chamar("banco_abrir", { usuario: "bench" });
  const r = await app.executarAssincrono(`
    const pronto = arguments[0];
    const q = window.webkit.messageHandlers.quorla;
    const stats = (t) => { t.sort((a, b) => a - b); return { mediana: t[t.length >> 1], p95: t[Math.floor(t.length * 0.95)] }; };
    (async () => {
      const trivial = [];
      for (let i = 0; i < 50; i++) await q.postMessage("selo\\n{\\"total\\":0}");
      // The page's clock is coarse (about 1 ms), so each sample is the mean of a batch of 50 calls.
      for (let i = 0; i < 60; i++) {
        const t0 = performance.now();
        for (let j = 0; j < 50; j++) await q.postMessage("selo\\n{\\"total\\":0}");
        trivial.push((performance.now() - t0) / 50);
      }
      const corpo = new Uint8Array(5 * 1024 * 1024).map((_, i) => i * 31);
      const bruto = [];
      for (let i = 0; i < 30; i++) {
        const t0 = performance.now();
        const r = await fetch("ipc://localhost/midia_receber", { method: "POST", body: corpo,
          headers: { "x-id": "bench" + (i % 3), "x-mime": "application/octet-stream" } });
        await r.text();
        bruto.push(performance.now() - t0);
      }
      pronto({ trivial: stats(trivial), bruto: stats(bruto) });
    })().catch((e) => pronto({ erro: String(e) }));
  `);
  if (r.erro) throw new Error(r.erro);
  const f = (x) => x.toFixed(3);
  console.log(`comando trivial (selo): mediana ${f(r.trivial.mediana)} ms, p95 ${f(r.trivial.p95)} ms  (meta: mediana <= 1 ms)`);
  console.log(`corpo bruto de 5 MiB (midia_receber): mediana ${f(r.bruto.mediana)} ms, p95 ${f(r.bruto.p95)} ms  (meta: <= 100 ms)`);
} finally {
  await app.fechar();
}
