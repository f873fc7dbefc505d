// Round trip of the command bridge in the real window: a neutral command (a preference read: no store, no
// signal, no change), a real page of messages (60 long messages, about 35 KiB of JSON, read and parsed as the
// page reads it) against that neutral call, and a 5 MiB raw body.
// Run: node bench/ponte.mjs (after scripts/construir testes). Prints median and p95 in milliseconds.
import { abrirApp } from "../tests/e2e/lib/app.js";

// A conversation's newest page: 60 service messages with some 100 characters each, as a sync stores them.
const CONVERSA = "cnv-longa";
const mensagens = Array.from({ length: 60 }, (_, i) => ({
  id: 1000 + i, publicId: `P${1000 + i}`, clientMessageId: `cm-${i}`, conversationId: CONVERSA, senderId: "usr-bruno",
  sender: { id: "usr-bruno", name: "Bruno Lima", avatarUrl: null }, type: "TEXT",
  content: `Mensagem ${i} do relatório: revisei as planilhas de novembro, os números de vendas batem com o estoque.`,
  createdAt: new Date(Date.UTC(2025, 10, 3, 12, i)).toISOString(), updatedAt: new Date(Date.UTC(2025, 10, 3, 12, i)).toISOString(),
  attachments: [], reactions: [],
}));

const app = await abrirApp();
try {
  await app.chamar("banco_abrir", { usuario: "bench" });
  await app.chamar("ingerir", { msgs: mensagens, eu: "usr-demo", aberta: null, fonte: "sync" });
  const r = await app.executarAssincrono(`
    const [conversa, pronto] = arguments;
    const q = window.webkit.messageHandlers.quorla;
    const ler = (v) => (typeof v === "string" ? JSON.parse(v) : v);
    const stats = (t) => { t.sort((a, b) => a - b); return { mediana: t[t.length >> 1], p95: t[Math.floor(t.length * 0.95)] }; };
    // The page's clock is coarse (about 1 ms), so each sample is the mean of a batch of 50 calls.
    const amostras = async (m, n) => {
      const t = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        for (let j = 0; j < 50; j++) ler(await q.postMessage(m));
        t.push((performance.now() - t0) / 50);
      }
      return t;
    };
    (async () => {
      const neutro = "preferencias\\n{}";
      const pagina = "mensagens\\n" + JSON.stringify({ conversa, antesDe: null, limite: null });
      const bytes = new TextEncoder().encode(JSON.stringify(ler(await q.postMessage(pagina)))).length;
      await amostras(neutro, 1);
      await amostras(pagina, 1);
      // Taking turns, batch by batch, so that both see the same load.
      const trivial = [], leitura = [];
      for (let i = 0; i < 30; i++) {
        trivial.push(...await amostras(neutro, 2));
        leitura.push(...await amostras(pagina, 2));
      }
      const razoes = trivial.map((t, i) => leitura[i] / t);
      const corpo = new Uint8Array(5 * 1024 * 1024).map((_, i) => i * 31);
      const bruto = [];
      for (let i = 0; i < 30; i++) {
        const t0 = performance.now();
        const r = await fetch("ipc://localhost/midia_receber", { method: "POST", body: corpo,
          headers: { "x-id": "bench" + (i % 3), "x-mime": "application/octet-stream" } });
        await r.text();
        bruto.push(performance.now() - t0);
      }
      pronto({ trivial: stats(trivial), leitura: stats(leitura), razao: stats(razoes), bytes, bruto: stats(bruto) });
    })().catch((e) => pronto({ erro: String(e) }));
  `, [CONVERSA]);
  if (r.erro) throw new Error(r.erro);
  const f = (x) => x.toFixed(3);
  console.log(`comando neutro (preferencias): mediana ${f(r.trivial.mediana)} ms, p95 ${f(r.trivial.p95)} ms  (meta: mediana <= 1 ms)`);
  console.log(`página de mensagens de ${(r.bytes / 1024).toFixed(1)} KiB: mediana ${f(r.leitura.mediana)} ms, ` +
    `p95 ${f(r.leitura.p95)} ms; razão sobre o neutro ${r.razao.mediana.toFixed(2)} (mediana dos pares)`);
  console.log(`corpo bruto de 5 MiB (midia_receber): mediana ${f(r.bruto.mediana)} ms, p95 ${f(r.bruto.p95)} ms  (meta: <= 100 ms)`);
} finally {
  await app.fechar();
}
