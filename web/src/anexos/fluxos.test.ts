// Local copies, background downloads, link refreshes and channel views against the local service, with the
// native media commands played by a stand-in.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { controle, pedidos, limparPedidos, regra, soltarRegras } from "../testes/apoio";
import { nativoDeTeste, zerarDeTeste, falhaNativa } from "../testes/nativoDaMidia";
import { ate } from "../testes/esperas";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../servico";
import { estadoGeral } from "../estado/geral";
import { avisos } from "../estado/avisos";
import {
  anexosLocais, baixarNovos, buscarMidiasFaltando, consultarLocais, limparAnexosLocais, locaisDaPagina, MAXIMO_DE_LOCAIS,
  renovarLinks,
} from "./index";
import { marcarVistas, vistasContadas } from "./vistas";
import { ingestao } from "../canal/ingestao";
import { abrirUmaVez, estadoUmaVez, fecharUmaVez, podeAbrirUmaVez, rotuloDaUmaVez } from "./umaVez";

const ultimoAviso = () => avisos.get().lista[avisos.get().lista.length - 1];

const anexo = (id: string, url: string | null = `https://velho.example/${id}`) => ({
  id, type: "IMAGE", mimeType: "image/png", url, thumbnailUrl: null,
});

// midia_baixar and midia_locais answer a file for every id in `noDisco`, or for every requested id with a link.
function discoDeTeste(noDisco = new Set<string>()) {
  const caminho = (id: string) => `/dados/midia/chat-usr-demo/${id}.png`;
  nativoDeTeste.respostas.set("midia_locais", ({ pedidos }: any) =>
    Object.fromEntries(pedidos.map((p: any) => [p.id, { arquivo: noDisco.has(p.id) ? caminho(p.id) : null, miniatura: null }])),
  );
  nativoDeTeste.respostas.set("midia_baixar", ({ pedidos }: any) => {
    for (const p of pedidos) if (p.url) noDisco.add(p.id);
    return Object.fromEntries(pedidos.map((p: any) => [p.id, { arquivo: p.url ? caminho(p.id) : null, miniatura: null }]));
  });
  return noDisco;
}

beforeEach(async () => {
  zerarDeTeste();
  limparAnexosLocais();
  await controle("POST", "reiniciar");
  await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
});
afterEach(async () => {
  vi.useRealTimers();
  await soltarRegras();
  await esquecerSessao();
});

describe("local copies and background downloads", () => {
  test("the copies known are those of the most recent lookups, at most MAXIMO_DE_LOCAIS", async () => {
    discoDeTeste(new Set(Array.from({ length: MAXIMO_DE_LOCAIS + 5 }, (_, i) => `f${i}`)));
    const ids = Array.from({ length: MAXIMO_DE_LOCAIS + 5 }, (_, i) => `f${i}`);
    await consultarLocais([{ attachments: ids.map((id) => anexo(id)) }]);
    const conhecidas = () => anexosLocais.get().midiasLocais;
    expect(Object.keys(conhecidas())).toHaveLength(MAXIMO_DE_LOCAIS);
    expect(conhecidas().f4).toBeUndefined();
    expect(conhecidas().f5.arquivo).toContain("f5.png");
    // A lookup again makes an entry the newest: the next one to go is the oldest after it.
    await consultarLocais([{ attachments: [anexo("f5")] }]);
    await consultarLocais([{ attachments: [anexo("g")] }]);
    expect(conhecidas().f5).toBeDefined();
    expect(conhecidas().f6).toBeUndefined();
    expect(Object.keys(conhecidas())).toHaveLength(MAXIMO_DE_LOCAIS);
  });

  test("consultarLocais records every answered entry; a failure answers an empty object", async () => {
    discoDeTeste(new Set(["a"]));
    const r = await consultarLocais([{ attachments: [anexo("a"), anexo("b")] }, { attachments: [] }]);
    expect(Object.keys(r).sort()).toEqual(["a", "b"]);
    expect(anexosLocais.get().midiasLocais.a.arquivo).toContain("a.png");
    nativoDeTeste.respostas.set("midia_locais", falhaNativa("Nenhuma conta aberta"));
    expect(await consultarLocais([{ attachments: [anexo("c")] }])).toEqual({});
    nativoDeTeste.chamadas.length = 0;
    expect(await consultarLocais([{ attachments: [] }])).toEqual({});
    expect(nativoDeTeste.de("midia_locais")).toEqual([]);
  });

  test("baixarNovos asks once for attachments with a link and no copy, and bumps only those conversations' messages", async () => {
    discoDeTeste(new Set(["ja"]));
    await consultarLocais([{ attachments: [anexo("ja")] }]);
    let soltar!: () => void;
    const segura = new Promise<void>((ok) => (soltar = ok));
    const original = nativoDeTeste.respostas.get("midia_baixar")!;
    nativoDeTeste.respostas.set("midia_baixar", async (a) => (await segura, original(a)));
    const antes = estadoGeral.get();
    const lote = [
      { id: 1, conversationId: "c1", attachments: [anexo("ja"), anexo("novo"), anexo("sem-link", null)] },
      { id: 2, conversationId: "c2", deletedAt: "x", attachments: [anexo("apagada")] },
    ];
    baixarNovos(lote);
    baixarNovos(lote); // the same batch again while the first download runs
    expect([...anexosLocais.get().emDownload]).toEqual(["novo"]);
    soltar();
    await ate(() => anexosLocais.get().emDownload.size === 0);
    expect(nativoDeTeste.de("midia_baixar").map((a) => a.pedidos.map((p: any) => p.id))).toEqual([["novo"]]);
    expect(anexosLocais.get().midiasLocais.novo.arquivo).toContain("novo.png");
    const depois = estadoGeral.get();
    expect(depois.versaoConversas).toBe(antes.versaoConversas);
    expect(depois.versaoMensagens.c1).toBe((antes.versaoMensagens.c1 ?? 0) + 1);
    expect(depois.versaoMensagens.c2).toBe(antes.versaoMensagens.c2);
  });

  test("view-once media never reach the cache: not downloaded after ingestion or opening, refreshed by nobody, and an old file is deleted", async () => {
    const noDisco = discoDeTeste(new Set(["uv-velha"]));
    const unica = { id: 7, conversationId: "c1", viewOnce: true, attachments: [anexo("uv")] };
    await ingestao([{ id: 6, conversationId: "c1", attachments: [anexo("comum")] }, unica], "sync");
    await ingestao([{ ...unica, viewOnceOpenedBy: ["usr-demo"] }], "ack"); // as an opening stores it
    await ate(() => anexosLocais.get().emDownload.size === 0);
    expect(nativoDeTeste.de("midia_baixar").flatMap((a) => a.pedidos.map((p: any) => p.id))).toEqual(["comum"]);

    await limparPedidos();
    expect(await renovarLinks("c1", [unica])).toBe(true);
    expect((await pedidos()).filter((p) => p.caminho.endsWith("/messages"))).toEqual([]);

    // A file an older version downloaded: the whole-store refresh deletes it and nothing shows it.
    const velha = { id: 8, conversationId: "cnv-ana", viewOnce: true, attachments: [anexo("uv-velha")] };
    nativoDeTeste.respostas.set("com_midia", () => [velha]);
    nativoDeTeste.respostas.set("midia_apagar", ({ ids }: any) => (ids.forEach((id: string) => noDisco.delete(id)), null));
    await buscarMidiasFaltando();
    await ate(() => !noDisco.has("uv-velha"), 3000, "o arquivo apagado");
    expect(nativoDeTeste.de("midia_apagar")).toEqual([{ ids: ["uv-velha"] }]);
    expect(anexosLocais.get().midiasLocais["uv-velha"]).toBeUndefined();
    expect((await locaisDaPagina("cnv-ana", [velha]))["uv-velha"]?.arquivo ?? null).toBeNull();
    expect(nativoDeTeste.de("midia_baixar")).toHaveLength(1);
  });

  test("the sender's own view-once file waiting in the outbox is kept by the page's look-up; a received one is deleted", async () => {
    const noDisco = discoDeTeste(new Set(["local-uv", "uv-recebida"]));
    nativoDeTeste.respostas.set("midia_apagar", ({ ids }: any) => (ids.forEach((id: string) => noDisco.delete(id)), null));
    const pendente = { id: null, localStatus: "SENDING", senderId: "usr-demo", conversationId: "cnv-ana", viewOnce: true, attachments: [anexo("local-uv", "")] };
    const recebida = { id: 9, senderId: "usr-ana", conversationId: "cnv-ana", viewOnce: true, attachments: [anexo("uv-recebida")] };
    const r = await consultarLocais([pendente, recebida]);
    await ate(() => !noDisco.has("uv-recebida"), 3000, "a recebida apagada");
    expect(noDisco.has("local-uv")).toBe(true);
    expect(r["local-uv"]?.arquivo).toContain("local-uv");
    expect(r["uv-recebida"]).toEqual({ arquivo: null, miniatura: null });
    expect(nativoDeTeste.de("midia_apagar")).toEqual([{ ids: ["uv-recebida"] }]);
  });

  test("a failed download is ignored and leaves nothing in flight", async () => {
    nativoDeTeste.respostas.set("midia_baixar", falhaNativa("Falha na rede"));
    baixarNovos([{ id: 1, conversationId: "c1", attachments: [anexo("x")] }]);
    await ate(() => anexosLocais.get().emDownload.size === 0);
    expect(anexosLocais.get().midiasLocais.x).toBeUndefined();
  });
});

describe("link refresh", () => {
  // Messages with attachments in the group, as the service stores them (fresh links on its own origin).
  async function comAnexos(n: number) {
    const lista = [];
    for (let i = 0; i < n; i++) {
      lista.push(await controle("POST", "mensagens", {
        conversationId: "cnv-familia", senderId: "usr-ana", type: "IMAGE",
        attachments: [{ ...anexo(`f${i}`, `http://localhost/midia/f${i}`) }],
      }));
    }
    return lista;
  }
  // The stored copies: the same messages with stale links.
  const velhas = (lista: any[]) => lista.map((m) => ({ ...m, attachments: m.attachments.map((a: any) => anexo(a.id)) }));

  test("fresh links around the anchors, downloads from them, and the attachments not brought are given up", async () => {
    discoDeTeste();
    const servidas = await comAnexos(3);
    const guardadas = velhas(servidas);
    const sumida = { id: servidas[2].id + 100, conversationId: "cnv-familia", attachments: [anexo("sumiu")] };
    await limparPedidos();
    const antes = estadoGeral.get().versaoMensagens["cnv-familia"] ?? 0;
    expect(await renovarLinks("cnv-familia", [...guardadas, sumida])).toBe(true);

    const gets = (await pedidos()).filter((p) => p.caminho.endsWith("/messages"));
    expect(gets.map((p) => p.query)).toEqual([
      { around: String(sumida.id), limit: "50" }, { around: String(servidas[2].id), limit: "50" },
    ]);
    const baixados = nativoDeTeste.de("midia_baixar").flatMap((a) => a.pedidos);
    expect(baixados.map((p: any) => [p.id, p.url])).toEqual(
      [0, 1, 2].map((i) => [`f${i}`, `http://localhost/midia/f${i}`]),
    );
    expect([...anexosLocais.get().desistidos]).toEqual(["sumiu"]);
    expect(estadoGeral.get().versaoMensagens["cnv-familia"]).toBe(antes + 1);

    // Given up stays given up: a second refresh asks nothing.
    await limparPedidos();
    expect(await renovarLinks("cnv-familia", [sumida])).toBe(true);
    expect(await pedidos()).toEqual([]);
  });

  test("an attachment already downloading and a message without server id are not wanted", async () => {
    discoDeTeste();
    let soltar!: () => void;
    const segura = new Promise<void>((ok) => (soltar = ok));
    const original = nativoDeTeste.respostas.get("midia_baixar")!;
    nativoDeTeste.respostas.set("midia_baixar", async (a) => (await segura, original(a)));
    baixarNovos([{ id: 5, conversationId: "cnv-familia", attachments: [anexo("ocupado")] }]);
    await limparPedidos();
    expect(await renovarLinks("cnv-familia", [
      { id: 5, conversationId: "cnv-familia", attachments: [anexo("ocupado")] },
      { key: "pendente", conversationId: "cnv-familia", attachments: [anexo("local")] },
    ])).toBe(true);
    expect(await pedidos()).toEqual([]);
    soltar();
  });

  test("a failed download ends the refresh before anything is given up; a failed request is skipped", async () => {
    const servidas = await comAnexos(1);
    await regra({ acao: "falhar", caminho: "/v1/conversations/cnv-familia/messages", status: 500, vezes: 1 });
    nativoDeTeste.respostas.set("midia_baixar", falhaNativa("Falha na rede"));
    const outra = { id: servidas[0].id - 50, conversationId: "cnv-familia", attachments: [anexo("outra")] };
    const antes = estadoGeral.get().versaoMensagens["cnv-familia"] ?? 0;
    // The first anchor's request fails and is skipped; the second brings f0, whose download fails.
    expect(await renovarLinks("cnv-familia", [...velhas(servidas), outra])).toBe(false);
    expect(anexosLocais.get().desistidos.size).toBe(0);
    expect(anexosLocais.get().emDownload.size).toBe(0);
    expect(estadoGeral.get().versaoMensagens["cnv-familia"] ?? 0).toBe(antes);
  });

  test("buscarMidiasFaltando refreshes the stored media messages without copy, per conversation, once at a time", async () => {
    discoDeTeste(new Set(["tem"]));
    const servidas = await comAnexos(2);
    let soltar!: () => void;
    const segura = new Promise<void>((ok) => (soltar = ok));
    nativoDeTeste.respostas.set("com_midia", async () => {
      await segura;
      return [...velhas(servidas), { id: 1001, conversationId: "cnv-ana", attachments: [anexo("tem")] }];
    });
    const primeira = buscarMidiasFaltando();
    const segunda = buscarMidiasFaltando(); // dropped
    soltar();
    await Promise.all([primeira, segunda]);
    expect(nativoDeTeste.de("com_midia")).toHaveLength(1);
    const conversas = (await pedidos()).filter((p) => p.caminho.endsWith("/messages")).map((p) => p.caminho);
    expect(conversas).toEqual(["/v1/conversations/cnv-familia/messages"]);
    expect(anexosLocais.get().midiasLocais.f1.arquivo).toContain("f1.png");
  });
});

describe("a loaded page of a conversation", () => {
  test("looks up the attachments of messages not deleted, then refreshes those still without a file", async () => {
    discoDeTeste(new Set(["tem"]));
    const pagina = [
      { id: 1001, conversationId: "cnv-familia", attachments: [anexo("tem")] },
      { id: 1002, conversationId: "cnv-familia", attachments: [anexo("falta")] },
      { id: 1003, conversationId: "cnv-familia", deletedAt: "x", attachments: [anexo("apagada")] },
      { id: 1004, conversationId: "cnv-familia", attachments: [] },
    ];
    await limparPedidos();
    const r = await locaisDaPagina("cnv-familia", pagina);
    expect(Object.keys(r).sort()).toEqual(["falta", "tem"]);
    expect(nativoDeTeste.de("midia_locais")[0].pedidos.map((p: any) => p.id)).toEqual(["tem", "falta"]);
    await ate(() => anexosLocais.get().desistidos.has("falta"));
    expect((await pedidos()).map((p) => p.query.around)).toEqual(["1002"]);
  });
});

describe("channel views", () => {
  test("ids seen within 800 ms go out together, each once; more than 100 go in slices; counts land in the store", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await limparPedidos();
    const ids = Array.from({ length: 150 }, (_, i) => 1013 + i);
    marcarVistas("cnv-novidades", ids.slice(0, 60));
    vi.advanceTimersByTime(500);
    marcarVistas("cnv-novidades", [...ids.slice(40), 0, -3, Number.NaN]);
    vi.advanceTimersByTime(799);
    expect(await pedidos()).toEqual([]);
    vi.advanceTimersByTime(1);
    await ate(async () => (await pedidos()).filter((p) => p.status).length === 2);
    const feitos = await pedidos();
    expect(feitos.every((p) => p.caminho === "/v1/channels/cnv-novidades/views")).toBe(true);
    const enviados = feitos.map((p) => p.corpo.messageIds as number[]).sort((a, b) => b.length - a.length);
    expect(enviados).toEqual([ids.slice(0, 100), ids.slice(100)]);
    await ate(() => estadoGeral.get().vistas["1013"] === 1);

    // Scrolling the same rows in again counts nothing.
    await limparPedidos();
    marcarVistas("cnv-novidades", [1013, 1014]);
    vi.advanceTimersByTime(1000);
    expect(await pedidos()).toEqual([]);
  });

  test("a failed request lets its ids count again when next seen", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await regra({ acao: "falhar", caminho: "/v1/channels/cnv-novidades/views", status: 500, vezes: 1 });
    marcarVistas("cnv-novidades", [1012]);
    vi.advanceTimersByTime(800);
    await ate(() => !vistasContadas.has(1012));
    marcarVistas("cnv-novidades", [1012]);
    vi.advanceTimersByTime(800);
    await ate(() => estadoGeral.get().vistas["1012"] === 1);
  });
});

describe("view-once", () => {
  test.each([
    ["own, unopened", { senderId: "eu", type: "VIDEO", viewOnceOpenedBy: [] }, false, "Vídeo de visualização única"],
    ["own, one opened", { senderId: "eu", viewOnceOpenedBy: ["a"] }, false, "Aberta"],
    ["own, three opened", { senderId: "eu", viewOnceOpenedBy: ["a", "b", "c"] }, false, "Aberta por 3"],
    ["received, opened by me", { senderId: "x", viewOnceOpenedBy: ["eu"], attachments: [{}] }, false, "Aberta"],
    ["received, closed", { senderId: "x", type: "IMAGE", attachments: [{}] }, false, "Foto · Toque para ver"],
    ["received, opening", { senderId: "x", type: "AUDIO", attachments: [{}] }, true, "Abrindo…"],
    ["received, gone", { senderId: "x", attachments: [] }, false, "Não está mais disponível"],
  ])("label: %s", (_n, m, abrindo, rotulo) => {
    expect(rotuloDaUmaVez(m, "eu", abrindo)).toBe(rotulo);
  });

  test.each([
    [{ id: 1, senderId: "x", attachments: [{}] }, true],
    [{ id: 1, senderId: "eu", attachments: [{}] }, false],
    [{ id: 1, senderId: "x", viewOnceOpenedBy: ["eu"], attachments: [{}] }, false],
    [{ id: 1, senderId: "x", attachments: [] }, false],
    [{ senderId: "x", attachments: [{}] }, false],
  ])("can open %j: %s", (m, pode) => {
    expect(podeAbrirUmaVez(m, "eu")).toBe(pode);
  });

  test("the first opening shows the medium and ingests the answer; a second one says it was opened already", async () => {
    const m = await controle("POST", "mensagens", {
      conversationId: "cnv-ana", senderId: "usr-ana", type: "IMAGE", viewOnce: true,
      attachments: [anexo("unica", "http://localhost/midia/unica")],
    });
    await abrirUmaVez(m);
    expect(estadoUmaVez.get().tela?.anexo.id).toBe("unica");
    const ingerida = nativoDeTeste.de("ingerir")[0];
    expect(ingerida.fonte).toBe("ack");
    expect(ingerida.msgs[0].viewOnceOpenedBy).toEqual(["usr-demo"]);
    expect(nativoDeTeste.de("midia_baixar")).toEqual([]); // shown from its link only
    fecharUmaVez();
    expect(estadoUmaVez.get().tela).toBeNull();

    // Opened meanwhile on another device.
    await regra({ acao: "falhar", caminho: `/v1/messages/${m.publicId}/open`, status: 410, code: "GONE", details: { reason: "ALREADY_OPENED" } });
    await abrirUmaVez(m);
    expect(estadoUmaVez.get().tela).toBeNull();
    expect(ultimoAviso()).toMatchObject({ tom: "erro", texto: "Você já abriu esta mensagem." });
  });

  test("an expired medium and other failures have their texts", async () => {
    const m = { key: "k", publicId: "pub-x", id: 9, senderId: "x", attachments: [{}] };
    await regra({ acao: "falhar", caminho: "/v1/messages/pub-x/open", status: 410, code: "GONE", details: { reason: "EXPIRED" } });
    await abrirUmaVez(m);
    expect(ultimoAviso()?.texto).toBe("Esta mídia não está mais disponível.");
    await abrirUmaVez(m); // an unknown message: 404
    expect(ultimoAviso()?.texto).toBe("Não deu para abrir agora.");
  });
});
