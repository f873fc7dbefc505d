// The outbox against the real local service: payloads, uploads to the pre-signed URLs, the acknowledgement
// replacing the pending copy (over REST and over the channel), failure classes and retries.
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { nativoMem } from "../testes/nativoDaSaida";
import { controle, pedidos, regra } from "../testes/apoio";
import { gravarSessao, esquecerSessao, type Autenticacao } from "../servico";
import { estadoGeral } from "../estado/geral";
import { conectar, desconectarCanal, canalConectado } from "../canal/tempoReal";
import {
  descartarPendente, enviarAnexos, enviarFigurinha, enviarTexto, responderBotao, rodarFila, tentarDeNovo,
} from ".";
import { estadoDaFila, zerarFila } from "./fila";
import { prepararArquivos } from "./preparar";
import type { ArquivoPreparado } from "./tipos";

const EU = "usr-demo";
const semLeitores = {
  medirImagem: async () => ({ width: 640, height: 480 }),
  lerVideo: async () => null,
};

beforeEach(async () => {
  await controle("POST", "reiniciar");
  await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
  estadoGeral.set({ eu: { id: EU, name: "Você Demo", avatarUrl: null } });
  nativoMem.zerar();
  zerarFila();
});
afterEach(async () => {
  vi.useRealTimers();
  desconectarCanal();
  zerarFila();
  await esquecerSessao();
});
afterAll(() => estadoGeral.set({ eu: null }));

// Waits on the real clock for the outbox run to end (expect.poll would advance fake timers).
const relogio = { setTimeout: globalThis.setTimeout };
async function terminar(): Promise<void> {
  const limite = performance.now() + 5000;
  while (estadoDaFila().rodando) {
    if (performance.now() > limite) throw new Error("a fila não terminou");
    await new Promise((ok) => relogio.setTimeout(ok, 5));
  }
}
const guardadas = () => [...nativoMem.mensagens.values()];
const envios = async () => (await pedidos()).filter((p) => p.metodo === "POST" && /\/messages$/.test(p.caminho));

async function preparar(arquivos: { nome: string; tipo: string; bytes?: number }[]): Promise<ArquivoPreparado[]> {
  const r = await prepararArquivos(
    arquivos.map((a) => {
      const corpo = new Uint8Array(a.bytes ?? 32).fill(7);
      return { name: a.nome, type: a.tipo, size: corpo.length, arrayBuffer: async () => corpo.buffer };
    }),
    semLeitores,
  );
  expect(r.recusados).toEqual([]);
  return r.arquivos;
}

test("a text goes over REST while the channel is down and its acknowledgement replaces the pending copy", async () => {
  const resposta = { id: 1001, publicId: "pub-1001", senderId: "usr-ana", senderName: "Ana", type: "TEXT", content: "x".repeat(130) };
  await enviarTexto("cnv-ana", "  olá  ", resposta, { silent: true, expiresInSeconds: 300 });
  const [pendente] = guardadas();
  expect(Object.keys(pendente).slice(0, 22)).toEqual([
    "key", "id", "publicId", "clientMessageId", "conversationId", "senderId", "senderName", "senderAvatarUrl", "type",
    "content", "replyToMessageId", "replyTo", "forwardedFromMessageId", "attachments", "reactions", "createdAt",
    "updatedAt", "editedAt", "deletedAt", "isFavorite", "localStatus", "hidden",
  ]);
  expect(pendente).toMatchObject({
    key: `${EU}:${pendente.clientMessageId}`, content: "olá", localStatus: "PENDING", senderName: "Você Demo",
    replyToMessageId: 1001, silent: true, sendOptions: { expiresInSeconds: 300, silent: true },
    replyTo: { id: 1001, publicId: "pub-1001", senderId: "usr-ana", senderName: "Ana", type: "TEXT", deleted: false },
  });
  expect(pendente.clientMessageId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  expect(pendente.replyTo.preview).toHaveLength(120);
  expect(Date.parse(pendente.expiresAt) - Date.parse(pendente.createdAt)).toBe(300_000);
  expect(pendente).not.toHaveProperty("viewOnce");

  await terminar();
  const [envio] = await envios();
  expect(envio.caminho).toBe("/v1/conversations/cnv-ana/messages");
  expect(envio.corpo).toEqual({
    clientMessageId: pendente.clientMessageId, conversationId: "cnv-ana", type: "TEXT", content: "olá",
    replyToMessageId: 1001, expiresInSeconds: 300, silent: true,
  });
  const lista = guardadas();
  expect(lista).toHaveLength(1);
  expect(lista[0]).toMatchObject({ key: pendente.key, localStatus: null, content: "olá" });
  expect(typeof lista[0].id).toBe("number");
  expect(nativoMem.de("status_local").map((a) => a.status)).toEqual(["SENDING"]);
  expect(nativoMem.de("ingerir")[0].fonte).toBe("ack");
});

test("blank texts, replies to pending messages and buttons of unsent messages", async () => {
  await enviarTexto("cnv-ana", " \n\t ");
  await responderBotao("cnv-padaria", { id: null, publicId: null }, { id: "b1", title: "Sim" });
  expect(guardadas()).toEqual([]);

  await enviarTexto("cnv-ana", "oi", { id: null, publicId: null, key: "x", content: "pendente" });
  expect(guardadas()[0]).toMatchObject({ replyTo: null, replyToMessageId: null });
  await terminar();

  await responderBotao("cnv-padaria", { id: 1009, publicId: "pub-1009" }, { id: "b1", title: "Quero pão" });
  const botao = guardadas().find((m) => m.buttonReply);
  expect(botao).toMatchObject({
    type: "TEXT", content: "Quero pão", replyTo: null, buttonReply: { messageId: 1009, buttonId: "b1" },
    meta: { buttonReply: { messageId: 1009, buttonId: "b1", title: "Quero pão" } },
  });
  expect(botao).not.toHaveProperty("sendOptions");
  await terminar();
  expect((await envios()).slice(-1)[0].corpo).toMatchObject({ content: "Quero pão", buttonReply: { messageId: 1009, buttonId: "b1" } });
});

test("a sticker travels as its catalogue reference and carries the record locally", async () => {
  const { packs } = await (await fetch(`${process.env.VITE_ORIGEM_DA_API}v1/stickers`, {
    headers: { Authorization: "Bearer x" },
  })).json().catch(() => ({ packs: null }));
  const f = packs?.[0]?.stickers?.[0] ?? { packId: "p", stickerId: "p-0", url: "", emoji: "😀", animated: false };
  await enviarFigurinha("cnv-ana", f);
  const [m] = guardadas();
  expect(m).toMatchObject({ type: "STICKER", content: JSON.stringify({ packId: f.packId, stickerId: f.stickerId }), sticker: f });
  expect(Object.keys(JSON.parse(m.content))).toEqual(["packId", "stickerId"]);
});

test("files are uploaded to the pre-signed URLs, sent with their ids and adopted under them", async () => {
  const arquivos = await preparar([
    { nome: "a.jpg", tipo: "image/jpeg", bytes: 100 },
    { nome: "b.png", tipo: "image/png", bytes: 200 },
  ]);
  await enviarAnexos("cnv-ana", "IMAGE", arquivos, "  legenda ", null, { spoiler: true });
  const [pendente] = guardadas();
  expect(pendente).toMatchObject({ type: "IMAGE", content: "legenda", spoiler: true, envio: { attachmentIds: [null, null] } });
  expect(pendente.attachments[0]).toEqual({
    id: arquivos[0].localId, type: "IMAGE", fileName: "a.jpg", mimeType: "image/jpeg", fileSize: 100, width: 640,
    height: 480, durationMs: null, waveform: null, url: "", thumbnailUrl: null,
  });
  await terminar();

  const lista = await pedidos();
  const presigns = lista.filter((p) => p.caminho === "/v1/media/presign").map((p) => p.corpo);
  expect(presigns).toEqual([
    { purpose: "attachment", type: "IMAGE", fileName: "a.jpg", mimeType: "image/jpeg", fileSize: 100 },
    { purpose: "attachment", type: "IMAGE", fileName: "b.png", mimeType: "image/png", fileSize: 200 },
  ]);
  expect(lista.filter((p) => p.metodo === "PUT" && p.caminho.startsWith("/envio/"))).toHaveLength(2);
  const completos = lista.filter((p) => p.caminho === "/v1/media/complete").map((p) => p.corpo);
  expect(completos[0]).toEqual({ uploadId: expect.stringMatching(/^upl-/), width: 640, height: 480, durationMs: null });
  const [envio] = await envios();
  expect(envio.corpo).toMatchObject({ type: "IMAGE", content: "legenda", spoiler: true, attachmentIds: [expect.any(String), expect.any(String)] });

  const [servidor] = guardadas();
  expect(servidor.localStatus).toBeNull();
  const ids = servidor.attachments.map((a: any) => a.id);
  expect(ids).toEqual(envio.corpo.attachmentIds);
  expect(nativoMem.de("midia_adotar")).toEqual([
    { de: arquivos[0].localId, para: ids[0], mime: "image/jpeg" },
    { de: arquivos[1].localId, para: ids[1], mime: "image/png" },
  ]);
  expect([...nativoMem.midias.keys()].sort()).toEqual([...ids].sort());
});

test("a video's thumbnail is uploaded beside it; a failed thumbnail leaves the video without one", async () => {
  const [video] = await preparar([{ nome: "v.mp4", tipo: "video/mp4", bytes: 300 }]);
  nativoMem.midias.get(video.localId)!.miniatura = new Uint8Array(40);
  await enviarAnexos("cnv-ana", "VIDEO", [{ ...video, miniatura: 40, durationMs: 5000 }], "");
  await terminar();
  let lista = await pedidos();
  expect(lista.filter((p) => p.caminho === "/v1/media/presign").map((p) => p.corpo.purpose)).toEqual(["attachment", "thumbnail"]);
  expect(lista.filter((p) => p.caminho === "/v1/media/presign")[1].corpo).toEqual({
    purpose: "thumbnail", type: "IMAGE", fileName: "miniatura.jpg", mimeType: "image/jpeg", fileSize: 40,
  });
  expect(lista.find((p) => p.caminho === "/v1/media/complete")!.corpo).toMatchObject({
    durationMs: 5000, thumbnailUploadId: expect.stringMatching(/^upl-/),
  });
  expect(nativoMem.de("midia_subir").map((a) => a.miniatura)).toEqual([false, true]);

  await controle("DELETE", "pedidos");
  const [outro] = await preparar([{ nome: "w.mp4", tipo: "video/mp4" }]);
  nativoMem.falhar = (c, a) => (c === "midia_subir" && a.miniatura ? "Sem conexão para enviar o arquivo." : undefined);
  await enviarAnexos("cnv-ana", "VIDEO", [{ ...outro, miniatura: 10 }], "");
  await terminar();
  lista = await pedidos();
  expect(lista.find((p) => p.caminho === "/v1/media/complete")!.corpo).not.toHaveProperty("thumbnailUploadId");
  expect(guardadas().every((m) => m.localStatus === null)).toBe(true);
});

test("after losing the connection during the second upload the next run uploads only the second file", async () => {
  const arquivos = await preparar([{ nome: "1.pdf", tipo: "" }, { nome: "2.pdf", tipo: "" }]);
  let subidas = 0;
  nativoMem.falhar = (c) => (c === "midia_subir" && ++subidas === 2 ? "Sem conexão para enviar o arquivo." : undefined);
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await enviarAnexos("cnv-ana", "DOCUMENT", arquivos, "");
  await terminar();
  const [m] = guardadas();
  expect(m.localStatus).toBe("PENDING");
  expect(m.envio.attachmentIds).toEqual([expect.stringMatching(/^[0-9a-f-]{36}$/), null]);
  expect(estadoDaFila().agendada).toBe(true);
  expect(await envios()).toEqual([]);

  await controle("DELETE", "pedidos");
  vi.advanceTimersByTime(5000); // the retry timer runs the outbox
  await terminar();
  const lista = await pedidos();
  expect(lista.filter((p) => p.caminho === "/v1/media/presign").map((p) => p.corpo.fileName)).toEqual(["2.pdf"]);
  expect((await envios())[0].corpo.attachmentIds).toEqual([m.envio.attachmentIds[0], expect.stringMatching(/^[0-9a-f-]{36}$/)]);
  expect(guardadas()[0].localStatus).toBeNull();
});

// How the upload fails, and whether the message waits for the retry timer or fails at once and lets the text
// behind it go.
test.each([
  ["the file gone from the cache", "FAILED", "apagar"],
  ["the upload address refusing the file", "FAILED", { acao: "falhar", status: 413 }],
  ["a server error of the upload address", "PENDING", { acao: "falhar", status: 503 }],
  ["a rate limit of the upload address", "PENDING", { acao: "falhar", status: 429 }],
  ["the connection cut", "PENDING", { acao: "cortar" }],
] as const)("an upload failing with %s leaves the message %s", async (_caso, status, falha) => {
  const [a] = await preparar([{ nome: "x.txt", tipo: "" }]);
  if (falha === "apagar") nativoMem.midias.delete(a.localId);
  else await regra({ ...falha, caminho: "/envio/*", metodo: "PUT", vezes: null });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await enviarAnexos("cnv-ana", "DOCUMENT", [a], "");
  await enviarTexto("cnv-ana", "atrás do arquivo");
  await terminar();
  const [arquivo, atras] = guardadas();
  expect(arquivo.localStatus).toBe(status);
  expect(estadoDaFila().agendada).toBe(status === "PENDING");
  expect(atras.localStatus).toBe(status === "PENDING" ? "PENDING" : null);
});

test("a view-once medium goes without caption and leaves no local copy", async () => {
  const [v] = await preparar([{ nome: "v.mp4", tipo: "video/mp4" }]);
  await enviarAnexos("cnv-ana", "VIDEO", [v], "legenda digitada antes", null, { viewOnce: true });
  expect(guardadas()[0]).toMatchObject({ content: null, viewOnce: true, viewOnceOpenedBy: [], sendOptions: { viewOnce: true } });
  await terminar();
  expect((await envios())[0].corpo).toMatchObject({ content: null, viewOnce: true });
  expect(nativoMem.midias.size).toBe(0);
  expect(nativoMem.de("midia_adotar")).toEqual([]);
});

describe("failure classes", () => {
  test("a slow-mode refusal holds the whole outbox for the wait plus 0.25 s and runs again after the wait plus 0.3 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    await regra({
      acao: "falhar", caminho: "/v1/conversations/cnv-ana/messages", status: 429, code: "RATE_LIMITED",
      message: "Modo lento", details: { reason: "SLOW_MODE", retryIn: 7 },
    });
    const t0 = Date.now();
    await enviarTexto("cnv-ana", "um");
    await terminar();
    expect(guardadas()[0].localStatus).toBe("PENDING");
    expect(estadoDaFila().segurarAte).toBe(t0 + 7250);

    vi.advanceTimersByTime(10);
    await enviarTexto("cnv-bruno", "dois"); // another conversation waits too
    await terminar();
    expect(await envios()).toHaveLength(1);

    vi.advanceTimersByTime(7289);
    expect(estadoDaFila().rodando).toBe(false);
    vi.advanceTimersByTime(1);
    await terminar();
    const corpos = (await envios()).map((p) => p.corpo.content);
    expect(corpos).toEqual(["um", "um", "dois"]);
    expect(guardadas().map((m) => m.localStatus)).toEqual([null, null]);
  });

  test("a REST 429 without slow mode stays pending and is retried after 5 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await regra({ acao: "falhar", caminho: "/v1/conversations/cnv-ana/messages", status: 429, code: "RATE_LIMITED", message: "Calma" });
    await enviarTexto("cnv-ana", "oi");
    await terminar();
    expect(guardadas()[0].localStatus).toBe("PENDING");
    vi.advanceTimersByTime(4999);
    expect(await envios()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await terminar();
    expect(await envios()).toHaveLength(2);
    expect(guardadas()[0].localStatus).toBeNull();
  });

  test("a REST 4xx refusal is permanent: failed at once, the run goes on; retrying and discarding", async () => {
    await regra({ acao: "falhar", caminho: "/v1/conversations/cnv-ana/messages", status: 403, code: "FORBIDDEN", message: "Não" });
    const antes = estadoGeral.get().versaoConversas;
    await enviarTexto("cnv-ana", "recusada");
    await terminar();
    await enviarTexto("cnv-bruno", "passa");
    await terminar();
    const [falhou, passou] = guardadas();
    expect(falhou.localStatus).toBe("FAILED");
    expect(passou.localStatus).toBeNull();
    expect(estadoGeral.get().versaoConversas).toBeGreaterThan(antes);
    expect(estadoDaFila().agendada).toBe(false);

    await tentarDeNovo(falhou);
    await terminar();
    expect(guardadas().find((m) => m.key === falhou.key)!.localStatus).toBeNull();

    const [doc] = await preparar([{ nome: "d.pdf", tipo: "" }]);
    await regra({ acao: "falhar", caminho: "/v1/media/presign", status: 400, code: "VALIDATION_ERROR", message: "Não" });
    await enviarAnexos("cnv-ana", "DOCUMENT", [doc], "");
    await terminar();
    const doDoc = guardadas().find((m) => m.type === "DOCUMENT")!;
    expect(doDoc.localStatus).toBe("FAILED");
    await descartarPendente(doDoc);
    expect(guardadas().find((m) => m.type === "DOCUMENT")).toBeUndefined();
    expect(nativoMem.midias.has(doc.localId)).toBe(false);
  });

  test("over the channel: the acknowledgement is ingested; a refusal in it fails the message and the run goes on", async () => {
    conectar();
    await expect.poll(() => canalConectado(), { timeout: 5000 }).toBe(true);
    await controle("POST", "config", { bloqueados: ["usr-ana"] });
    await enviarTexto("cnv-ana", "bloqueada");
    await enviarTexto("cnv-bruno", "pelo canal");
    await terminar();
    const [bloqueada, enviada] = guardadas();
    expect(bloqueada.localStatus).toBe("FAILED");
    expect(enviada).toMatchObject({ localStatus: null, content: "pelo canal" });
    expect(typeof enviada.id).toBe("number");
    expect(await envios()).toEqual([]); // nothing went over REST
  });

  test("messages left SENDING by a closed page are sent again; only FAILED ones are skipped", async () => {
    const base = { id: null, publicId: null, conversationId: "cnv-ana", senderId: EU, type: "TEXT", attachments: [], replyToMessageId: null };
    nativoMem.mensagens.set(`${EU}:a`, { ...base, key: `${EU}:a`, clientMessageId: "a", content: "a", localStatus: "SENDING", createdAt: "2026-12-01T10:00:00.000Z" });
    nativoMem.mensagens.set(`${EU}:b`, { ...base, key: `${EU}:b`, clientMessageId: "b", content: "b", localStatus: "FAILED", createdAt: "2026-12-01T09:00:00.000Z" });
    await rodarFila();
    expect((await envios()).map((p) => p.corpo.content)).toEqual(["a"]);
    expect(nativoMem.mensagens.get(`${EU}:b`).localStatus).toBe("FAILED");
  });
});
