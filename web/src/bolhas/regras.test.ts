import { describe, expect, test } from "vitest";
import {
  reservaDaMeta,
  botoesDaBarra,
  botoesDeNegocio,
  classesDaBolha,
  corpoDaBolha,
  derivar,
  enderecoNoMapa,
  enquete,
  esperaDoFim,
  faixaDaResposta,
  figurinhaDaMensagem,
  iconeDoSistema,
  itensDaMeta,
  jaReagiu,
  listaRapida,
  lugar,
  nomeDoRemetente,
  reacoesDaLinha,
  temMaisEmojis,
} from "./regras";
import type { Anexo } from "./regras";
import { classeDaGrade, extensaoDoDocumento, nomeParaAbrir, tile, tilesDesenhados } from "./anexos";

const EU = "u-eu";
const img = (id: string, extra = {}) => ({ id, type: "IMAGE", url: `https://m/${id}`, ...extra });
const msg = (extra: Record<string, any> = {}) => ({ key: "k1", id: 10, publicId: "p10", type: "TEXT", senderId: "u-ana", content: "oi", createdAt: "2026-01-01T10:00:00Z", ...extra });

describe("derived flags", () => {
  test.each([
    ["text", msg(), { soMidia: false, forma: null, texto: "oi", anexos: 0 }],
    ["images without caption", msg({ type: "IMAGE", content: " ", attachments: [img("a"), img("b")] }), { soMidia: true, texto: null, anexos: 2 }],
    ["image with caption", msg({ type: "IMAGE", content: "praia", attachments: [img("a")] }), { soMidia: false, texto: "praia" }],
    ["document", msg({ type: "DOCUMENT", content: "", attachments: [{ id: "d", type: "DOCUMENT" }] }), { soMidia: false }],
    ["gif video with caption", msg({ type: "VIDEO", content: "haha", meta: { gif: true }, attachments: [{ id: "v", type: "VIDEO" }] }), { soMidia: false, forma: "gif", texto: "haha" }],
    ["video note", msg({ type: "VIDEO", content: "", meta: { videoNote: true, gif: true } }), { forma: "redondo" }],
    ["deleted", msg({ deletedAt: "x", meta: { gif: true }, attachments: [img("a")] }), { apagada: true, forma: null, anexos: 0, texto: null }],
    ["view-once", msg({ type: "IMAGE", viewOnce: true, content: "", attachments: [img("a")] }), { umaVez: true, anexos: 0, texto: null }],
    ["deleted view-once", msg({ viewOnce: true, deletedAt: "x" }), { umaVez: false }],
    ["sticker", msg({ type: "STICKER", content: "{}" }), { soFigurinha: true, texto: null }],
    ["unavailable sticker", msg({ type: "STICKER", unavailable: true }), { soFigurinha: false }],
    ["poll", msg({ type: "POLL", content: "{}" }), { texto: null }],
    ["location", msg({ type: "LOCATION", content: "{}" }), { texto: null }],
    ["contact", msg({ type: "CONTACT", content: "{}" }), { texto: null }],
  ])("%s", (_nome, m, esperado: Record<string, any>) => {
    const d = derivar(m, EU);
    const { anexos, ...resto } = esperado;
    expect(d).toMatchObject(resto);
    if (anexos !== undefined) expect(d.anexos).toHaveLength(anexos);
  });

  test("own messages and server ids", () => {
    expect(derivar(msg({ senderId: EU }), EU).minha).toBe(true);
    expect(derivar(msg({ id: null }), EU).temId).toBe(false);
  });

  test.each([
    [msg(), "bolha"],
    [msg({ deletedAt: "x" }), "bolha apagada"],
    [msg({ type: "IMAGE", content: "", attachments: [img("a")] }), "bolha so-midia"],
    [msg({ type: "VIDEO", content: "legenda", meta: { gif: true }, attachments: [{ id: "v", type: "VIDEO" }] }), "bolha so-midia"],
    [msg({ type: "STICKER" }), "bolha so-figurinha"],
    [msg({ localStatus: "FAILED", id: null }), "bolha falhou"],
  ])("bubble classes %#", (m, classes) => expect(classesDaBolha(m, derivar(m, EU))).toBe(classes));
});

describe("sender name", () => {
  const casos: [string, Record<string, any>, { grupo: boolean; canal: boolean; inicio: boolean }, string | null][] = [
    ["group start of another", msg({ senderName: "Ana Lima" }), { grupo: true, canal: false, inicio: true }, "Ana Lima"],
    ["without a name", msg({ senderName: "" }), { grupo: true, canal: false, inicio: true }, "Alguém"],
    ["not a group start", msg(), { grupo: true, canal: false, inicio: false }, null],
    ["direct chat", msg(), { grupo: false, canal: false, inicio: true }, null],
    ["channel", msg(), { grupo: true, canal: true, inicio: true }, null],
    ["own", msg({ senderId: EU }), { grupo: true, canal: false, inicio: true }, null],
    ["deleted", msg({ deletedAt: "x" }), { grupo: true, canal: false, inicio: true }, null],
  ];
  test.each(casos)("%s", (_n, m, o, nome) => expect(nomeDoRemetente(m, derivar(m, EU), o)?.nome ?? null).toBe(nome));
});

describe("reply strips", () => {
  const r = { id: 7, senderId: "u-bia", senderName: "Bia", preview: "até amanhã" };
  test.each([
    ["preview", msg({ replyTo: r }), { titulo: "Bia", texto: "até amanhã", alvo: 7, citacao: false }],
    ["own replied sender", msg({ replyTo: { ...r, senderId: EU } }), { titulo: "Você" }],
    ["quote wins", msg({ replyTo: { ...r, deleted: true }, meta: { quote: { text: "amanhã" } } }), { texto: "“amanhã”", citacao: true }],
    ["deleted", msg({ replyTo: { ...r, deleted: true } }), { texto: "Mensagem apagada" }],
    ["media", msg({ replyTo: { ...r, preview: "" } }), { texto: "Mídia" }],
    [
      "from another conversation",
      msg({ meta: { replyFrom: { senderId: "u-bia", senderName: "Bia", conversationTitle: "Família", preview: "foto" } } }),
      { titulo: "Bia · Família", texto: "foto", alvo: null },
    ],
    ["from another, no title", msg({ meta: { replyFrom: { senderId: EU } } }), { titulo: "Você", texto: "Mídia" }],
  ])("%s", (_n, m, esperado) => expect(faixaDaResposta(m, derivar(m, EU), EU)).toMatchObject(esperado));

  test("a deleted message has no strip; own bubbles draw the bar white", () => {
    const apagada = msg({ replyTo: r, deletedAt: "x" });
    expect(faixaDaResposta(apagada, derivar(apagada, EU), EU)).toBeNull();
    const minha = msg({ replyTo: r, senderId: EU });
    expect(faixaDaResposta(minha, derivar(minha, EU), EU)?.cor).toBe("#ffffff");
  });
});

describe("body", () => {
  test.each([
    [msg({ deletedAt: "x", senderId: EU }), { tipo: "apagada", texto: "Você apagou esta mensagem" }],
    [msg({ deletedAt: "x" }), { tipo: "apagada", texto: "Esta mensagem foi apagada" }],
    [msg({ unavailable: true }), { tipo: "indisponivel" }],
    [msg({ type: "POLL" }), { tipo: "enquete" }],
    [msg({ type: "LOCATION" }), { tipo: "local" }],
    [msg({ type: "CONTACT", content: '{"name":"Caio"}' }), { tipo: "contato", texto: "👤 Caio" }],
    [msg({ content: "  oi  " }), { tipo: "texto", texto: "oi" }],
    [msg({ type: "IMAGE", content: "", attachments: [img("a")] }), null],
  ])("%#", (m, corpo) => expect(corpoDaBolha(m, derivar(m, EU), EU)).toEqual(corpo));

  test.each([
    ["Chamada de voz perdida", "alerta"],
    ["Chamada de vídeo · 2:00", "info"],
    ["Ana entrou no grupo", null],
  ])("system icon of %s", (t, icone) => expect(iconeDoSistema(t)).toBe(icone));
});

describe("hover bar", () => {
  const base = { podeEditar: false, podeApagarTodos: false, reacoes: null, traducaoLigada: false, traduzivel: false, traducaoAberta: false };
  const nomes = (m: Record<string, any>, o = {}) =>
    botoesDaBarra(derivar(m, EU), { ...base, ...o }).map((b) => (b.tipo === "acao" ? b.acao : b.tipo === "traduzir" ? b.rotulo : b.tipo));

  test.each([
    ["others' text", msg(), {}, ["reagir", "responder", "copiar", "apagarMim"]],
    ["own, editable", msg({ senderId: EU }), { podeEditar: true, podeApagarTodos: true }, ["reagir", "responder", "copiar", "editar", "apagarTodos"]],
    ["no text to copy", msg({ type: "IMAGE", content: "", attachments: [img("a")] }), {}, ["reagir", "responder", "apagarMim"]],
    ["reactions off", msg(), { reacoes: { mode: "NONE" } }, ["responder", "copiar", "apagarMim"]],
    ["SOME without emojis", msg(), { reacoes: { mode: "SOME" } }, ["responder", "copiar", "apagarMim"]],
    ["translation on", msg(), { traducaoLigada: true, traduzivel: true }, ["reagir", "responder", "Traduzir", "copiar", "apagarMim"]],
    ["translation open", msg(), { traducaoLigada: true, traduzivel: true, traducaoAberta: true }, ["reagir", "responder", "Ver original", "copiar", "apagarMim"]],
    ["nothing to translate", msg(), { traducaoLigada: true, traduzivel: false }, ["reagir", "responder", "copiar", "apagarMim"]],
    ["deleted", msg({ deletedAt: "x" }), { podeApagarTodos: true }, []],
    ["pending", msg({ id: null, localStatus: "PENDING" }), {}, []],
  ])("%s", (_n, m, o, esperado) => expect(nomes(m, o)).toEqual(esperado));

  test("quick lists by reaction mode", () => {
    expect(listaRapida(null)).toEqual(["👍", "❤️", "😂", "😮", "😢", "🎓", "🙏", "🔥"]);
    expect(listaRapida({ mode: "SOME", emojis: ["👍", "🔥", "🎓"] })).toEqual(["👍", "🔥", "🎓"]);
    expect(temMaisEmojis({ mode: "SOME", emojis: ["👍"] })).toBe(false);
    expect(temMaisEmojis({})).toBe(true);
  });
});

describe("meta line", () => {
  const tipos = (m: Record<string, any>, o: { canal: boolean; vistas?: number }) => itensDaMeta(m, derivar(m, EU), o);
  test("channel signature and views; the live count wins over the stored one", () => {
    const m = msg({ authorSignature: "Redação", views: 5 });
    expect(tipos(m, { canal: true })).toEqual([{ tipo: "assinatura", texto: "Redação" }, { tipo: "vistas", total: 5 }]);
    expect(tipos(m, { canal: true, vistas: 9 })[1]).toEqual({ tipo: "vistas", total: 9 });
    expect(tipos(m, { canal: false })).toEqual([]);
  });
  test("marks in order; none for a deleted message", () => {
    const m = msg({ expiresAt: "x", silent: true, meta: { template: { name: "boas-vindas" } }, editedAt: "y" });
    expect(tipos(m, { canal: false }).map((i) => i.tipo)).toEqual(["temporaria", "semSom", "automatica", "editada"]);
    expect(tipos(m, { canal: false })[2]).toMatchObject({ dica: "Mensagem automática (boas-vindas)" });
    expect(tipos({ ...m, deletedAt: "z" }, { canal: false })).toEqual([]);
  });
});

describe("business buttons and reactions", () => {
  const botoes = [1, 2, 3, 4].map((i) => ({ id: `b${i}`, title: `Opção ${i}` }));
  test.each([
    ["others' message on the server", msg({ meta: { buttons: botoes } }), true, { n: 3, desligados: false }],
    ["own message", msg({ senderId: EU, meta: { buttons: botoes } }), true, { n: 3, desligados: true }],
    ["without server id", msg({ id: null, meta: { buttons: botoes } }), true, { n: 3, desligados: true }],
    ["without handler", msg({ meta: { buttons: botoes } }), false, { n: 3, desligados: true }],
    ["deleted", msg({ deletedAt: "x", meta: { buttons: botoes } }), true, null],
    ["no buttons", msg({ meta: { buttons: [] } }), true, null],
  ])("%s", (_n, m, handler, esperado) => {
    const r = botoesDeNegocio(m, derivar(m, EU), handler);
    expect(r && { n: r.botoes.length, desligados: r.desligados }).toEqual(esperado);
  });

  test("reaction pills show a count only above 1 and mark the user's own", () => {
    const m = msg({ reactions: [{ reaction: "👍", count: 1, userIds: ["x"] }, { reaction: "🔥", count: 3, userIds: [EU] }] });
    expect(reacoesDaLinha(m, derivar(m, EU), EU)).toEqual([
      { emoji: "👍", rotulo: "👍", minha: false },
      { emoji: "🔥", rotulo: "🔥 3", minha: true },
    ]);
    expect(reacoesDaLinha({ ...m, deletedAt: "x" }, derivar({ ...m, deletedAt: "x" }, EU), EU)).toEqual([]);
    expect(jaReagiu(m, "🔥", EU)).toBe(true);
    expect(jaReagiu(m, "👍", EU)).toBe(false);
  });
});

describe("polls", () => {
  const conteudo = JSON.stringify({ question: "Pizza?", options: [{ id: "a", text: "Sim" }, { id: "b", text: "Não" }] });
  test("bars by voters, the user's vote outlined", () => {
    const m = msg({ type: "POLL", content: conteudo, poll: { voters: 3, votes: [{ optionId: "a", count: 2, userIds: [EU] }] } });
    expect(enquete(m, EU)).toEqual({
      pergunta: "Pizza?",
      opcoes: [
        { id: "a", texto: "Sim", votos: 2, largura: 67, minha: true },
        { id: "b", texto: "Não", votos: 0, largura: 0, minha: false },
      ],
    });
  });
  test("no voters draws 0 % bars; content that is not JSON draws nothing", () => {
    expect(enquete(msg({ type: "POLL", content: conteudo, poll: { voters: 0, votes: [] } }), EU)!.opcoes[0].largura).toBe(0);
    expect(enquete(msg({ type: "POLL", content: "Pizza?" }), EU)).toBeNull();
  });
});

describe("locations", () => {
  const hora = (d: unknown) => `h(${d})`;
  const agora = Date.parse("2026-01-01T12:00:00Z");
  const estatico = JSON.stringify({ latitude: -23.5, longitude: -46.6, name: "Padaria", address: "Rua A" });
  test.each([
    ["static", msg({ type: "LOCATION", content: estatico }), null, { aoVivo: false, titulo: "Padaria", linha: "Rua A", latitude: -23.5 }],
    ["static without names", msg({ type: "LOCATION", content: '{"latitude":1,"longitude":2}' }), null, { titulo: "Localização", linha: "Abrir no mapa" }],
    ["not JSON", msg({ type: "LOCATION", content: "x" }), null, { titulo: "Localização", latitude: null, longitude: null }],
    ["live, active", msg({ type: "LOCATION", live: { latitude: 3, longitude: 4, until: "2026-01-01T13:00:00Z" } }), null, { aoVivo: true, ativo: true, linha: "Ao vivo até h(2026-01-01T13:00:00Z)", latitude: 3 }],
    ["live, past", msg({ type: "LOCATION", live: { latitude: 3, longitude: 4, until: "2026-01-01T11:00:00Z" } }), null, { ativo: false, linha: "Encerrada" }],
    ["live, stopped", msg({ type: "LOCATION", live: { until: "2026-01-01T13:00:00Z", stoppedAt: "x" } }), null, { ativo: false, linha: "Encerrada" }],
    ["announced state wins", msg({ type: "LOCATION", content: estatico, live: { latitude: 3, longitude: 4 } }), { latitude: 5, longitude: 6, until: null, stoppedAt: null }, { latitude: 5, longitude: 6, ativo: false }],
  ])("%s", (_n, m, vivo, esperado) => expect(lugar(m, vivo, agora, hora)).toMatchObject(esperado));

  test("redraw at the end plus 500 ms, capped; the map link needs both coordinates", () => {
    expect(esperaDoFim(agora + 1000, agora)).toBe(1500);
    expect(esperaDoFim(agora + 9e12, agora)).toBe(2_147_000_000);
    expect(enderecoNoMapa("https://mapa.example/", -23.5, -46.6)).toBe("https://mapa.example/maps?q=-23.5%2C-46.6");
    expect(enderecoNoMapa("https://mapa.example", null, 1)).toBeNull();
  });
});

describe("stickers", () => {
  const pacotes = [{ id: "p", stickers: [{ packId: "p", stickerId: "s", url: "https://f/s.webp", emoji: "😺", animated: true }] }];
  test.each([
    ["own record", msg({ type: "STICKER", sticker: { url: "https://f/x.png", emoji: "🐶" } }), "https://f/x.png"],
    ["from the catalogue", msg({ type: "STICKER", content: '{"packId":"p","stickerId":"s"}' }), "https://f/s.webp"],
    ["unknown", msg({ type: "STICKER", content: '{"packId":"p","stickerId":"z"}' }), null],
  ])("%s", (_n, m, url) => expect(figurinhaDaMensagem(m, pacotes)?.url ?? null).toBe(url));
});

describe("attachment tiles", () => {
  test("ten images draw four square tiles in a grid of four", () => {
    const dez = Array.from({ length: 10 }, (_, i) => img(String(i), { width: 800, height: 600 }));
    expect(classeDaGrade(dez.length)).toBe("anexos anexos-4");
    expect(tilesDesenhados(dez)).toHaveLength(4);
    expect(tile(dez[0], null, null, false)).toMatchObject({ tipo: "visual", proporcao: 1 });
  });

  test.each([
    ["wide single image kept at 1.8", img("a", { width: 4000, height: 1000 }), null, { proporcao: 1.8, imagem: "https://m/a" }],
    ["tall single image kept at 0.6", img("a", { width: 100, height: 1000 }), null, { proporcao: 0.6 }],
    ["image without sizes", img("a"), null, { proporcao: 4 / 3 }],
    ["local file first", img("a", { thumbnailUrl: "https://t/a" }), { arquivo: "asset://a", miniatura: "asset://am" }, { imagem: "asset://a" }],
    ["then local thumbnail", img("a", { thumbnailUrl: "https://t/a" }), { arquivo: null, miniatura: "asset://am" }, { imagem: "asset://am" }],
    ["then remote thumbnail", img("a", { thumbnailUrl: "https://t/a" }), null, { imagem: "https://t/a" }],
    ["video never loads the video", { id: "v", type: "VIDEO", url: "https://m/v" }, { arquivo: "asset://v", miniatura: null }, { imagem: null, proporcao: 16 / 9, dica: "Assistir" }],
  ])("%s", (_n, a, local, esperado) => expect(tile(a, local, null, true)).toMatchObject(esperado));

  test("gif and round video sources, and their unavailable texts", () => {
    expect(tile({ id: "v", type: "VIDEO", url: "https://m/v" }, null, "gif", true)).toMatchObject({ tipo: "forma", fonte: "https://m/v", proporcao: 4 / 3 });
    expect(tile({ id: "v", type: "VIDEO" }, null, "gif", true)).toMatchObject({ fonte: null, indisponivel: "GIF não está mais disponível" });
    expect(tile({ id: "v", type: "VIDEO" }, null, "redondo", true)).toMatchObject({ indisponivel: "📹 Vídeo não está mais disponível" });
  });

  test.each([
    [{ fileName: "relatorio.final.pdf" }, "PDF", "relatorio.final.pdf"],
    [{ fileName: "planilha.xlsx" }, "XLSX", "planilha.xlsx"],
    [{ fileName: "arquivo.backup" }, "BACK", "arquivo.backup"],
    [{ mimeType: "application/pdf" }, "DOC", "documento.pdf"],
    [{}, "DOC", "documento.bin"],
  ])("document %o", (campos, extensao, nome) => {
    const a: Anexo = { id: "d", type: "DOCUMENT", ...campos };
    expect(extensaoDoDocumento(a.fileName)).toBe(extensao);
    expect(nomeParaAbrir(a)).toBe(nome);
  });
});

describe("room kept for the meta line", () => {
  test.each([
    ["time alone", [], false, { texto: "04:04", extra: 0 }],
    ["edited, own with ticks", [{ tipo: "editada" }], true, { texto: "editada 04:04", extra: 16 + 2 * 4 }],
    ["channel: signature, views, silent", [{ tipo: "assinatura", texto: "Equipe de atendimento ao cliente" }, { tipo: "vistas", total: 1200 }, { tipo: "semSom" }], false,
      { texto: "Equipe de atendimento ao 1200 04:04", extra: 15 + 12 + 3 * 4 }],
  ] as const)("%s", (_, itens, marcas, esperado) => {
    expect(reservaDaMeta(itens as any, "04:04", marcas)).toEqual(esperado);
  });
});
