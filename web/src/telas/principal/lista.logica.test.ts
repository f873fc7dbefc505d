import { describe, expect, it } from "vitest";
import { saudacao } from "./boasVindas";
import {
  abaValida, abasDaLista, atrasoDaEntrada, contarNaoLidas, filtrarConversas, idsDeEmpresas, mostraLinhaArquivadas,
  pastasDaResposta, regraDaPasta, rotuloDoContador, segundaLinha, textoSemResultado, vizinha, type Filtro, type Pasta,
} from "./lista.logica";
import { acaoDoTeclado, type ContextoDoTeclado } from "./teclado";

const EU = "eu";
const c = (id: string, extra: Record<string, any> = {}) => ({ id, type: "DIRECT", title: id, unreadCount: 0, ...extra });
const pasta = (extra: Partial<Pasta> = {}): Pasta => ({
  id: "p1", name: "Trabalho", emoji: null, included: [], excluded: [], includeTypes: [],
  excludeArchived: false, excludeMuted: false, unreadOnly: false, ...extra,
});
const filtro = (extra: Partial<Filtro> = {}): Filtro => ({
  aba: "tudo", busca: "", arquivadas: false, pastas: [], empresas: new Set(), ...extra,
});
const ids = (l: Record<string, any>[]) => l.map((x) => x.id);

describe("rail badge", () => {
  it("counts unread conversations that are neither archived nor muted", () => {
    const muitas = Array.from({ length: 150 }, (_, i) =>
      c(`c${i}`, { unreadCount: 3, isArchived: i < 10, isMuted: i >= 10 && i < 20 }));
    expect(rotuloDoContador(contarNaoLidas(muitas))).toBe("99+");
    const poucas = [
      ...Array.from({ length: 5 }, (_, i) => c(`u${i}`, { unreadCount: 1 })),
      c("arq", { unreadCount: 2, isArchived: true }),
      c("mudo", { unreadCount: 2, isMuted: true }),
      c("marcada", { markedUnread: true }),
    ];
    expect(rotuloDoContador(contarNaoLidas(poucas))).toBe("5");
    expect(rotuloDoContador(99)).toBe("99");
  });
});

describe("filtrarConversas", () => {
  const lista = [
    c("joao", { title: "João" }),
    c("grupo", { type: "GROUP", title: "Turma", lastLocal: { content: "oi JOÃO" } }),
    c("fixa", { title: "Mãe", isPinned: true }),
    c("arq", { title: "Antigo joao", isArchived: true, unreadCount: 2 }),
    c("arq2", { title: "Velho", isArchived: true }),
    c("nao", { title: "Bia", markedUnread: true }),
  ];

  it.each<[string, Partial<Filtro>, string[]]>([
    ["tudo", {}, ["joao", "grupo", "fixa", "nao"]],
    ["naoLidas", { aba: "naoLidas" }, ["nao"]],
    ["grupos", { aba: "grupos" }, ["grupo"]],
    ["fixadas", { aba: "fixadas" }, ["fixa"]],
    ["search folds accents and case, over title and last message", { busca: " joao " }, ["joao", "grupo"]],
    ["search ignores the tab", { busca: "joao", aba: "fixadas" }, ["joao", "grupo"]],
    ["search keeps the archived view", { busca: "joao", arquivadas: true }, ["arq"]],
    ["naoLidas in the archived view", { aba: "naoLidas", arquivadas: true }, ["arq"]],
    ["archived view", { arquivadas: true }, ["arq", "arq2"]],
  ])("%s", (_n, f, esperado) => expect(ids(filtrarConversas(lista, filtro(f)))).toEqual(esperado));

  it("shows nothing in the archived view when no archived conversation is unread", () => {
    const r = filtrarConversas([c("a", { isArchived: true })], filtro({ aba: "naoLidas", arquivadas: true }));
    expect(r).toEqual([]);
    expect(textoSemResultado("", 1).texto).toBe("Nenhuma conversa neste filtro.");
  });

  it("applies a folder only outside the archived view and without search", () => {
    const p = pasta({ included: ["arq2", "fixa"] });
    const f = filtro({ aba: "pasta:p1", pastas: [p] });
    expect(ids(filtrarConversas(lista, f))).toEqual(["fixa", "arq2"]);
    expect(ids(filtrarConversas(lista, { ...f, busca: "turma" }))).toEqual(["grupo"]);
    expect(ids(filtrarConversas(lista, { ...f, arquivadas: true }))).toEqual(["arq", "arq2"]);
  });
});

describe("regraDaPasta", () => {
  const empresas = idsDeEmpresas([
    { id: "loja", name: "Loja", accountType: "BUSINESS" },
    { id: "ana", name: "Ana", accountType: "PERSONAL" },
  ]);
  const loja = c("d1", { peerId: "loja" });
  const lojaArq = c("d2", { peerId: "loja", isArchived: true });
  const ana = c("d3", { peerId: "ana" });

  it.each<[string, Partial<Pasta>, Record<string, any>, boolean]>([
    ["business type", { includeTypes: ["BUSINESS"] }, loja, true],
    ["business, archived allowed", { includeTypes: ["BUSINESS"] }, lojaArq, true],
    ["business, archived excluded", { includeTypes: ["BUSINESS"], excludeArchived: true }, lojaArq, false],
    ["personal chat is not business", { includeTypes: ["BUSINESS"] }, ana, false],
    ["a business chat no longer counts as DIRECT", { includeTypes: ["DIRECT"] }, loja, false],
    ["included by id", { included: ["d3"] }, ana, true],
    ["excluded wins", { included: ["d3"], excluded: ["d3"] }, ana, false],
    ["muted excluded", { includeTypes: ["GROUP"], excludeMuted: true }, c("g", { type: "GROUP", isMuted: true }), false],
    ["unread only, read", { includeTypes: ["GROUP"], unreadOnly: true }, c("g", { type: "GROUP" }), false],
    ["unread only, marked", { includeTypes: ["GROUP"], unreadOnly: true }, c("g", { type: "GROUP", markedUnread: true }), true],
  ])("%s", (_n, p, conversa, esperado) => expect(regraDaPasta(conversa, pasta(p), empresas)).toBe(esperado));
});

describe("folders and tabs", () => {
  it("reads folders only when enabled and labels them with their emoji", () => {
    expect(pastasDaResposta({ enabled: false, folders: [{ id: "x" }] })).toEqual([]);
    const pastas = pastasDaResposta({ enabled: true, folders: [{ id: "a", name: "Casa", emoji: "🏠" }, { id: "b", name: "Job" }, null] });
    expect(abasDaLista(pastas).map((a) => a.rotulo)).toEqual(["Tudo", "Não lidas", "Grupos", "Fixadas", "🏠 Casa", "Job"]);
    expect(abasDaLista(pastas)[4].id).toBe("pasta:a");
  });

  it("returns to tudo when the selected folder is gone", () => {
    expect(abaValida("pasta:a", [])).toBe("tudo");
    expect(abaValida("pasta:a", [pasta({ id: "a" })])).toBe("pasta:a");
    expect(abaValida("grupos", [])).toBe("grupos");
  });

  it("shows the archived row only on the plain tudo view with archived conversations", () => {
    expect(mostraLinhaArquivadas({ aba: "tudo", busca: "", arquivadas: false }, 2)).toBe(true);
    expect(mostraLinhaArquivadas({ aba: "tudo", busca: "", arquivadas: false }, 0)).toBe(false);
    expect(mostraLinhaArquivadas({ aba: "grupos", busca: "", arquivadas: false }, 2)).toBe(false);
    expect(mostraLinhaArquivadas({ aba: "tudo", busca: "x", arquivadas: false }, 2)).toBe(false);
    expect(mostraLinhaArquivadas({ aba: "tudo", busca: "", arquivadas: true }, 2)).toBe(false);
  });

  it("caps the entrance delay at the twelfth row", () => {
    expect([0, 1, 12, 40].map(atrasoDaEntrada)).toEqual([0, 18, 216, 216]);
  });

  it.each([
    ["joão ", 3, "Nada encontrado para “joão ”."],
    ["", 0, "Suas conversas aparecem aqui."],
    ["  ", 3, "Nenhuma conversa neste filtro."],
  ])("empty list text for %j", (busca, total, esperado) => expect(textoSemResultado(busca, total).texto).toBe(esperado));
});

describe("segundaLinha", () => {
  const ultima = (extra: Record<string, any> = {}) => ({ id: 10, type: "TEXT", content: "oi", senderId: EU, ...extra });
  const ctx = { aberta: null, eu: EU };
  it.each<[string, Record<string, any>, any, any]>([
    ["typing in a direct chat", c("d"), { digitando: { x: { nome: "Ana Souza", ate: 1 } } }, { tipo: "digitando", texto: "digitando…" }],
    ["typing in a group", c("g", { type: "GROUP" }), { digitando: { x: { nome: "Ana Souza", ate: 1 } } }, { tipo: "digitando", texto: "Ana está digitando…" }],
    ["draft", c("d", { draft: { text: "  meu\n\n rascunho " } }), {}, { tipo: "rascunho", texto: "meu rascunho" }],
    ["draft of the open conversation", c("d", { draft: { text: "x" }, lastLocal: ultima({ senderId: "o" }) }), { aberta: "d" }, { tipo: "previa", entrega: null, texto: "oi" }],
    ["blank draft", c("d", { draft: { text: "  " } }), {}, { tipo: "previa", entrega: null, texto: "" }],
    ["own message read", c("d", { readUpToId: 10, lastLocal: ultima() }), {}, { tipo: "previa", entrega: "READ", texto: "oi" }],
    ["own message in a group", c("g", { type: "GROUP", deliveredUpToId: 10, lastLocal: ultima() }), {}, { tipo: "previa", entrega: "DELIVERED", texto: "Você: oi" }],
    ["own deleted message has no ticks", c("d", { lastLocal: ultima({ deletedAt: "t" }) }), {}, { tipo: "previa", entrega: null, texto: "Você apagou esta mensagem" }],
    ["own system message has no ticks", c("g", { type: "GROUP", lastLocal: ultima({ type: "SYSTEM", content: "x" }) }), {}, { tipo: "previa", entrega: null, texto: "Atualização do grupo" }],
    ["left without messages", c("g", { type: "GROUP", leftAt: "t" }), {}, { tipo: "previa", entrega: null, texto: "Você não participa mais" }],
  ])("%s", (_n, conversa, extra, esperado) => expect(segundaLinha(conversa, { ...ctx, ...extra })).toEqual(esperado));
});

describe("vizinha", () => {
  const lista = [c("a"), c("x", { isArchived: true }), c("b"), c("c")];
  it.each<[string | null, boolean, 1 | -1, string | null]>([
    [null, false, 1, "a"],
    [null, false, -1, "a"],
    ["a", false, 1, "b"],
    ["b", false, -1, "a"],
    ["c", false, 1, null],
    ["a", false, -1, null],
    [null, true, 1, "x"],
    ["x", false, 1, "a"],
  ])("from %s (archived %s) by %i", (aberta, arquivadas, passo, esperado) =>
    expect(vizinha(lista, aberta, arquivadas, passo)).toBe(esperado));

  it("finds nothing in an empty view", () => expect(vizinha([c("a")], null, true, 1)).toBeNull());
});

describe("acaoDoTeclado", () => {
  const ctx = (extra: Partial<ContextoDoTeclado> = {}): ContextoDoTeclado => ({
    dialogoAberto: false, emCampoDeTexto: false, painelAberto: false, aberta: "a", ...extra,
  });
  const t = (key: string, mods: { meta?: boolean; ctrl?: boolean; alt?: boolean } = {}, code?: string) => ({
    key, code, metaKey: !!mods.meta, ctrlKey: !!mods.ctrl, altKey: !!mods.alt,
  });
  it.each<[string, ReturnType<typeof t>, Partial<ContextoDoTeclado>, string | null]>([
    ["cmd K", t("k", { meta: true }), {}, "buscar"],
    ["ctrl K", t("K", { ctrl: true }, "KeyK"), {}, "buscar"],
    ["ctrl N", t("n", { ctrl: true }), {}, "nova"],
    ["ctrl ,", t(",", { ctrl: true }), {}, "ajustes"],
    ["ctrl I with a conversation", t("i", { ctrl: true }), {}, "painel"],
    ["ctrl I without one", t("i", { ctrl: true }), { aberta: null }, null],
    ["alt down", t("ArrowDown", { alt: true }), {}, "proxima"],
    ["alt up", t("ArrowUp", { alt: true }), {}, "anterior"],
    ["plain down", t("ArrowDown"), {}, null],
    ["escape closes the panel first", t("Escape"), { painelAberto: true }, "fecharPainel"],
    ["escape closes the conversation", t("Escape"), {}, "fecharConversa"],
    ["escape in the composer", t("Escape"), { emCampoDeTexto: true, painelAberto: true }, null],
    ["escape with a dialog", t("Escape"), { dialogoAberto: true }, null],
    ["escape with nothing open", t("Escape"), { aberta: null }, null],
    ["plain k", t("k"), {}, null],
  ])("%s", (_n, tecla, extra, esperado) => expect(acaoDoTeclado(tecla, ctx(extra))).toBe(esperado));
});

describe("saudacao", () => {
  it.each([
    ["Ana Maria Souza", "Olá, Ana."],
    ["  Bia ", "Olá, Bia."],
    ["", "Olá."],
    [undefined, "Olá."],
  ])("%j", (nome, esperado) => expect(saudacao(nome)).toBe(esperado));
});
