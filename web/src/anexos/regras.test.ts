// The media rules: anchors of a link refresh, requests, viewer items and sources, zoom, keys, file names.
import { describe, expect, test } from "vitest";
import {
  acaoDaTecla, anexosDasMensagens, enderecoLocal, escolherAncoras, filtrosParaSalvar, fonteDaTira, fontesDoAnexo,
  itensDoVisualizador, linhaDaData, nomeNoVisualizador, nomeParaSalvar, passoDeZoom, pedidoDoAnexo, porcentagemDoZoom,
  textoIndisponivel,
} from "./index";

describe("anchors of a link refresh", () => {
  test.each([
    ["neighbours within 20 share an anchor", [1000, 995, 990, 975, 960], [1000, 975]],
    ["order and repeats do not matter", [960, 1000, 975, 1000, 990], [1000, 975]],
    ["exactly 20 apart are separate anchors", [1000, 980, 960], [1000, 980, 960]],
    ["none", [], []],
  ])("%s", (_n, ids, esperadas) => {
    expect(escolherAncoras(ids)).toEqual(esperadas);
  });

  test("forty-one messages 20 apart give 40 anchors and leave out the oldest", () => {
    const ids = Array.from({ length: 41 }, (_, i) => 2000 - 20 * i);
    const ancoras = escolherAncoras(ids);
    expect(ancoras).toHaveLength(40);
    expect(ancoras).not.toContain(1200);
    expect(ancoras[0]).toBe(2000);
  });
});

describe("requests and attachments", () => {
  test.each([
    [{ id: "a1", url: "https://x/a", thumbnailUrl: "https://x/t", mimeType: "image/png" },
      { id: "a1", url: "https://x/a", thumbnailUrl: "https://x/t", mimeType: "image/png" }],
    [{ id: "a2", url: "", mimeType: "video/mp4" }, { id: "a2", url: null, thumbnailUrl: null, mimeType: "video/mp4" }],
    [{ id: "a3" }, { id: "a3", url: null, thumbnailUrl: null, mimeType: "" }],
  ])("pedidoDoAnexo(%j)", (anexo, pedido) => {
    expect(pedidoDoAnexo(anexo)).toEqual(pedido);
  });

  test("deleted messages bring no attachments; each comes with its conversation and message id", () => {
    const lista = anexosDasMensagens([
      { id: 7, conversationId: "c1", attachments: [{ id: "a" }, { id: "b" }] },
      { id: 8, conversationId: "c1", deletedAt: "2026-01-01", attachments: [{ id: "c" }] },
      { key: "p", conversationId: "c2", attachments: [{ id: "d" }] },
    ]);
    expect(lista.map((x) => [x.anexo.id, x.conversa, x.mensagem])).toEqual([
      ["a", "c1", 7], ["b", "c1", 7], ["d", "c2", null],
    ]);
  });

  test("a local path becomes an asset address; none stays none", () => {
    expect(enderecoLocal("/home/u/.local/share/q/midia/chat-1/ab 1.png")).toBe(
      "asset://localhost/%2Fhome%2Fu%2F.local%2Fshare%2Fq%2Fmidia%2Fchat-1%2Fab%201.png",
    );
    expect(enderecoLocal(null)).toBeNull();
    expect(enderecoLocal("")).toBeNull();
  });
});

describe("viewer", () => {
  const msgs = [
    { key: "k1", id: 1, attachments: [{ id: "i1", type: "IMAGE" }, { id: "d1", type: "FILE" }, { id: "v1", type: "VIDEO" }] },
    { key: "k2", id: 2, deletedAt: "x", attachments: [{ id: "i2", type: "IMAGE" }] },
    { key: "k3", id: 3, viewOnce: true, attachments: [{ id: "i3", type: "IMAGE" }] },
    { key: "k4", id: 4, attachments: [{ id: "i4", type: "IMAGE" }] },
  ];

  test("items are the images and videos of messages neither deleted nor view-once, in order", () => {
    const r = itensDoVisualizador(msgs, "k4", "i4")!;
    expect(r.itens.map((x) => x.anexo.id)).toEqual(["i1", "v1", "i4"]);
    expect(r.indice).toBe(2);
  });

  test.each([["k3", "i3"], ["k1", "d1"], ["k9", "i1"]])("nothing opens for %s/%s", (chave, anexo) => {
    expect(itensDoVisualizador(msgs, chave, anexo)).toBeNull();
  });

  test("sources: local copies first, then the links", () => {
    const anexo = { id: "a", url: "https://x/a", thumbnailUrl: "https://x/t" };
    expect(fontesDoAnexo(anexo, {})).toEqual({ midia: "https://x/a", miniatura: "https://x/t" });
    expect(fontesDoAnexo(anexo, { a: { arquivo: "/m/a.png", miniatura: null } })).toEqual({
      midia: "asset://localhost/%2Fm%2Fa.png", miniatura: "https://x/t",
    });
    expect(fonteDaTira(anexo, { a: { arquivo: "/m/a.png", miniatura: "/m/a.mini.jpg" } })).toBe(
      "asset://localhost/%2Fm%2Fa.mini.jpg",
    );
    expect(fonteDaTira(anexo, { a: { arquivo: "/m/a.png", miniatura: null } })).toBe("asset://localhost/%2Fm%2Fa.png");
    expect(fonteDaTira({ id: "b", url: "https://x/b" }, {})).toBe("https://x/b");
  });

  test("zooming in five times from 1, then a sixth stops at 6; out stops at 1", () => {
    const passos: number[] = [];
    let z = 1;
    for (let i = 0; i < 6; i++) passos.push((z = passoDeZoom(z, 1.4)));
    expect(passos).toEqual([1.4, 1.96, 2.74, 3.84, 5.38, 6]);
    expect(passoDeZoom(1.2, 1 / 1.4)).toBe(1);
    expect(passoDeZoom(1, 1.12)).toBe(1.12);
    expect(porcentagemDoZoom(2.74)).toBe("274%");
  });

  test.each([
    [{ key: "Escape" }, 2, false, "zerarZoom"],
    [{ key: "Escape" }, 1, false, "fechar"],
    [{ key: "ArrowRight" }, 1, false, "proxima"],
    [{ key: "ArrowLeft" }, 3, false, "anterior"],
    [{ key: "s", metaKey: true }, 1, false, "salvar"],
    [{ key: "s", ctrlKey: true }, 1, true, "salvar"],
    [{ key: "c", ctrlKey: true }, 1, false, "copiar"],
    [{ key: "c", metaKey: true }, 1, true, null],
    [{ key: "+" }, 1, false, "aumentar"],
    [{ key: "=" }, 1, false, "aumentar"],
    [{ key: "-" }, 2, false, "diminuir"],
    [{ key: "0" }, 2, false, "zerarZoom"],
    [{ key: "s" }, 1, false, null],
    [{ key: "a" }, 1, false, null],
  ])("key %j at zoom %d (text selected: %s) -> %s", (tecla, zoom, selecao, acao) => {
    expect(acaoDaTecla(tecla, zoom, selecao)).toBe(acao);
  });

  test("header texts", () => {
    expect(nomeNoVisualizador({ senderId: "eu", senderName: "Ana" }, "eu")).toBe("Você");
    expect(nomeNoVisualizador({ senderId: "x", senderName: "Ana" }, "eu")).toBe("Ana");
    expect(nomeNoVisualizador({ senderId: "x" }, "eu")).toBe("Alguém");
    const m = { createdAt: new Date(2025, 2, 3, 14, 5, 9).toISOString() };
    expect(linhaDaData(m, 0, 1)).not.toContain("·");
    expect(linhaDaData(m, 1, 3)).toMatch(/ às .* · 2 de 3$/);
    expect(textoIndisponivel({ type: "IMAGE" })).toBe("Esta foto não está mais disponível no servidor.");
    expect(textoIndisponivel({ type: "VIDEO" })).toBe("Esta mídia não está mais disponível no servidor.");
  });
});

describe("file name for saving", () => {
  const quando = new Date(2025, 2, 3, 14, 5, 9).toISOString();
  test.each([
    [{ fileName: "férias.jpg", mimeType: "image/jpeg" }, "férias.jpg"],
    [{ mimeType: "image/png" }, "Quorla 2025-03-03 14.05.09.png"],
    [{ mimeType: "image/jpeg" }, "Quorla 2025-03-03 14.05.09.jpg"],
    [{ mimeType: "video/quicktime" }, "Quorla 2025-03-03 14.05.09.mov"],
    [{ mimeType: "image/heif" }, "Quorla 2025-03-03 14.05.09.heif"],
    [{ mimeType: "video/webm" }, "Quorla 2025-03-03 14.05.09.webm"],
    [{}, "Quorla 2025-03-03 14.05.09.jpg"],
    [{ fileName: "", mimeType: "image/gif" }, "Quorla 2025-03-03 14.05.09.gif"],
  ])("%j -> %s", (anexo, nome) => {
    expect(nomeParaSalvar(anexo, quando)).toBe(nome);
  });

  test.each([
    ["Quorla 2025-03-03 14.05.09.heif", [{ nome: "HEIF", extensoes: ["heif"] }]],
    ["video.final.webm", [{ nome: "WEBM", extensoes: ["webm"] }]],
    ["LEIAME", []],
  ])("filters of %s", (nome, filtros) => {
    expect(filtrosParaSalvar(nome)).toEqual(filtros);
  });
});
