import { describe, expect, test } from "vitest";
import { ApiError } from "../../servico/erros";
import {
  ancoraDeNaoLidas,
  avisoDaOpcao,
  avisoNoLugarDoCompositor,
  edicaoMuda,
  idMaisAntigo,
  leitura,
  lentoAte,
  linhas,
  linhasDaEmpresa,
  membrosOrdenados,
  naoLidasCarregadas,
  noFimDaLista,
  participantes,
  permissoes,
  podeApagarTodos,
  podeEditar,
  precisaPrimeiraPagina,
  rotuloDoLento,
  rotuloDoPrazo,
  subtitulo,
  textoDaRecusaDeReacao,
} from "./logica";

const EU = "u-eu";
const AGORA = new Date(2026, 5, 10, 15, 0, 0);
const em = (h: number, min: number, dia = 10) => new Date(2026, 5, dia, h, min, 0).toISOString();
const m = (id: number | null, senderId: string, createdAt: string, extra: Record<string, any> = {}) => ({
  key: `${senderId}:${id ?? createdAt}`, id, senderId, type: "TEXT", content: "oi", createdAt, ...extra,
});

describe("permissions", () => {
  const grupo = (extra: Record<string, any> = {}) => ({ id: "g", type: "GROUP", myRole: "MEMBER", options: {}, ...extra });
  const casos: [string, Record<string, any>, Record<string, any>][] = [
    ["direct chat", { id: "d", type: "DIRECT" }, { grupal: false, podeMudarPrazo: true, podeMudarLento: false, podeFigurinha: true, bloqueado: false }],
    ["group admin", grupo({ myRole: "ADMIN" }), { admin: true, podeMudarPrazo: true, podeMudarLento: true, apagaDosOutros: true }],
    ["owner without the right to delete", grupo({ myRole: "OWNER", myRights: { deleteMessages: false } }), { admin: true, apagaDosOutros: false }],
    ["member, onlyAdminsEdit false", grupo({ options: { onlyAdminsEdit: false } }), { podeMudarPrazo: true, podeMudarLento: false }],
    ["member, onlyAdminsEdit true", grupo({ options: { onlyAdminsEdit: true } }), { podeMudarPrazo: false, podeMudarLento: false }],
    ["member, onlyAdminsEdit absent", grupo({ options: {} }), { podeMudarPrazo: false }],
    ["member, no options", grupo({ options: undefined }), { podeMudarPrazo: false }],
    ["member, only admins post", grupo({ options: { onlyAdminsPost: true } }), { bloqueado: true }],
    ["admin, only admins post", grupo({ myRole: "ADMIN", options: { onlyAdminsPost: true } }), { bloqueado: false }],
    ["restricted member", grupo({ myPermissions: { sendMessages: false } }), { restrito: true, bloqueado: true }],
    ["member without stickers", grupo({ myPermissions: { sendStickers: false } }), { podeFigurinha: false }],
    ["left", grupo({ leftAt: "x" }), { bloqueado: true }],
    ["channel reader", { id: "c", type: "CHANNEL", myRole: "MEMBER", options: { onlyAdminsEdit: false } }, { canal: true, bloqueado: true, podeMudarPrazo: false, podeMudarLento: false }],
    ["channel admin", { id: "c", type: "CHANNEL", myRole: "ADMIN", options: { onlyAdminsEdit: false } }, { bloqueado: false, podeMudarPrazo: false, podeMudarLento: false }],
    ["member in slow mode", grupo({ options: { slowModeSeconds: 30 } }), { lentoSegundos: 30 }],
    ["admin in slow mode", grupo({ myRole: "ADMIN", options: { slowModeSeconds: 30 } }), { lentoSegundos: null }],
  ];
  test.each(casos)("%s", (_n, c, esperado) => expect(permissoes(c)).toMatchObject(esperado));

  test("member names for mentions, empty ones left out", () => {
    const c = grupo({ members: [{ user: { name: "Ana" } }, { user: { name: "" } }, { user: {} }, { user: { name: "Bia" } }] });
    expect(permissoes(c).nomesDosMembros).toEqual(["Ana", "Bia"]);
  });

  test("own messages are deleted for everyone at any age; others' only by admins with the right", () => {
    const velha = m(1, EU, "2001-01-01T00:00:00Z");
    const deOutro = m(2, "u-ana", em(10, 0));
    const membro = permissoes(grupo());
    const admin = permissoes(grupo({ myRole: "ADMIN" }));
    expect(podeApagarTodos(velha, EU, membro, AGORA.getTime())).toBe(true);
    expect(podeApagarTodos(deOutro, EU, membro, AGORA.getTime())).toBe(false);
    expect(podeApagarTodos(deOutro, EU, admin, AGORA.getTime())).toBe(true);
    expect(podeApagarTodos(deOutro, EU, permissoes({ type: "DIRECT", myRole: "ADMIN" }), AGORA.getTime())).toBe(false);
  });

  test.each([
    ["own text", m(1, EU, em(10, 0)), true],
    ["own, pending", m(null, EU, em(10, 0)), false],
    ["others'", m(1, "u-ana", em(10, 0)), false],
    ["forwarded", m(1, EU, em(10, 0), { forwardedFromMessageId: 9 }), false],
    ["image with caption", m(1, EU, em(10, 0), { type: "IMAGE", content: "praia" }), true],
    ["image without caption", m(1, EU, em(10, 0), { type: "IMAGE", content: "" }), false],
  ])("editing: %s", (_n, msg, pode) => expect(podeEditar(msg, EU, AGORA.getTime())).toBe(pode));
});

describe("rows", () => {
  test("same sender 4 minutes apart is one group; 6 minutes apart, two", () => {
    const r = linhas([m(1, "a", em(10, 0)), m(2, "a", em(10, 4)), m(3, "a", em(10, 10))], null, EU, AGORA);
    expect(r.map((l) => l.inicio)).toEqual([true, false, true]);
    expect(r.map((l) => l.dia)).toEqual(["Hoje", null, null]);
  });

  test("across midnight: two groups with a day separator between", () => {
    const r = linhas([m(1, "a", em(23, 58, 9)), m(2, "a", em(0, 1, 10))], null, EU, AGORA);
    expect(r.map((l) => [l.dia, l.inicio])).toEqual([["Ontem", true], ["Hoje", true]]);
  });

  test("system messages and other senders break groups", () => {
    const r = linhas([m(1, "a", em(10, 0)), m(2, "a", em(10, 1), { type: "SYSTEM" }), m(3, "a", em(10, 2)), m(4, "b", em(10, 3))], null, EU, AGORA);
    expect(r.map((l) => l.inicio)).toEqual([true, true, true, true]);
  });

  test("the unread divider sits above the first unread message from others", () => {
    const lista = [m(4, "a", em(9, 0)), m(5, EU, em(9, 1)), m(6, EU, em(9, 2)), m(7, "a", em(9, 3)), m(8, "a", em(9, 4)), m(null, EU, em(9, 5))];
    expect(linhas(lista, 6, EU, AGORA).map((l) => l.divisor)).toEqual([false, false, false, true, false, false]);
    expect(linhas(lista, 3, EU, AGORA).map((l) => l.divisor)).toEqual([true, false, false, false, false, false]);
    expect(linhas(lista, null, EU, AGORA).some((l) => l.divisor)).toBe(false);
    // a pending message before the first unread one does not hide the divider
    const comPendente = [m(4, "a", em(9, 0)), m(null, EU, em(9, 1)), m(7, "a", em(9, 3))];
    expect(linhas(comPendente, 4, EU, AGORA).map((l) => l.divisor)).toEqual([false, false, true]);
  });

  test("the anchor is the read mark only with unread messages", () => {
    expect(ancoraDeNaoLidas({ unreadCount: 5, lastReadMessageId: 20 })).toBe(20);
    expect(ancoraDeNaoLidas({ unreadCount: 5 })).toBeNull();
    expect(ancoraDeNaoLidas({ unreadCount: 5, lastReadMessageId: 0 })).toBe(0);
    expect(ancoraDeNaoLidas({ unreadCount: 0, lastReadMessageId: 20 })).toBeNull();
  });
});

describe("reading", () => {
  const lista = [m(10, "a", em(9, 0)), m(11, EU, em(9, 1)), m(12, "a", em(9, 2)), m(13, EU, em(9, 3))];
  test.each([
    ["behind the newest from others", { lastReadMessageId: 10, unreadCount: 1 }, { recibo: 12, posicao: 12 }],
    ["no read mark", {}, { recibo: 12, posicao: 12 }],
    ["read, but the count stayed", { lastReadMessageId: 12, unreadCount: 2 }, { recibo: null, posicao: 12 }],
    ["all read", { lastReadMessageId: 12, unreadCount: 0 }, null],
  ])("%s", (_n, c, esperado) => expect(leitura(lista, EU, c)).toEqual(esperado));

  test("nothing from others: nothing to mark", () => expect(leitura([m(11, EU, em(9, 1))], EU, { unreadCount: 3 })).toBeNull());

  test("the go-to-end counter counts others' messages above the read mark", () => {
    expect(naoLidasCarregadas(lista, EU, 10)).toBe(1);
    expect(naoLidasCarregadas(lista, EU, null)).toBe(2);
  });
});

describe("paging and scrolling", () => {
  test("the first page is fetched only when no stored message has a server id", () => {
    expect(precisaPrimeiraPagina([])).toBe(true);
    expect(precisaPrimeiraPagina([m(null, EU, em(9, 0))])).toBe(true);
    expect(precisaPrimeiraPagina([m(null, EU, em(9, 0)), m(3, "a", em(9, 0))])).toBe(false);
  });
  test("older pages start before the oldest loaded server id", () => {
    expect(idMaisAntigo([m(null, EU, em(9, 0)), m(30, "a", em(9, 1)), m(31, "a", em(9, 2))])).toBe(30);
    expect(idMaisAntigo([m(null, EU, em(9, 0))])).toBeNull();
  });
  test.each([
    [1000, 900, 21, true],
    [1000, 900, 20, false],
    [500, 0, 500, true],
  ])("bottom reached: height %d top %d visible %d", (scrollHeight, scrollTop, clientHeight, fim) =>
    expect(noFimDaLista({ scrollHeight, scrollTop, clientHeight })).toBe(fim));
});

describe("composer", () => {
  test("slow-mode end: the newest own non-system message plus the interval", () => {
    const lista = [m(1, EU, em(9, 0)), m(2, EU, em(9, 5), { type: "SYSTEM" }), m(3, "a", em(9, 6)), m(null, EU, em(9, 2))];
    expect(lentoAte(lista, EU, 30)).toBe(new Date(em(9, 2)).getTime() + 30_000);
    expect(lentoAte(lista, EU, null)).toBeNull();
    expect(lentoAte([m(3, "a", em(9, 6))], EU, 30)).toBeNull();
  });

  test.each([
    ["left", { type: "GROUP", leftAt: "x" }, "Você não participa mais desta conversa."],
    ["channel", { type: "CHANNEL", myRole: "MEMBER" }, "Só administradores publicam neste canal."],
    ["only admins post", { type: "GROUP", myRole: "MEMBER", options: { onlyAdminsPost: true } }, "Só os administradores podem mandar mensagens aqui."],
    ["restricted for good", { type: "GROUP", myPermissions: { sendMessages: false }, myRestriction: { restrictions: ["sendMessages"] } }, "Os administradores tiraram seu direito de mandar mensagens neste grupo."],
    ["restricted without the restriction record", { type: "GROUP", myPermissions: { sendMessages: false } }, "Só os administradores podem mandar mensagens aqui."],
    ["free", { type: "GROUP", myRole: "MEMBER" }, null],
  ])("notice: %s", (_n, c, aviso) => expect(avisoNoLugarDoCompositor(c, permissoes(c))).toBe(aviso));

  test("a restriction with an end shows its day, month and time", () => {
    const c = { type: "GROUP", myPermissions: { sendMessages: false }, myRestriction: { restrictions: ["sendMessages"], untilAt: new Date(2026, 2, 5, 9, 7).toISOString() } };
    const aviso = avisoNoLugarDoCompositor(c, permissoes(c))!;
    expect(aviso).toMatch(/^Os administradores tiraram seu direito de mandar mensagens até 05\/03.*09:07\.$/);
    expect(aviso).not.toContain("2026");
  });

  test("an edit that changes only surrounding white space sends nothing", () => {
    expect(edicaoMuda("  oi ", "oi")).toBe(false);
    expect(edicaoMuda("oi!", "oi")).toBe(true);
  });
});

describe("header", () => {
  const grupo = {
    id: "g", type: "GROUP", memberCount: 12,
    members: [{ userId: EU, user: { name: "Eu Mesmo" } }, { userId: "a", user: { name: "Ana Lima" } }, { userId: "b", user: { name: "" } }],
  };
  test.each([
    ["one typer in a group", grupo, { digitando: { a: { nome: "Ana Lima" } } }, { texto: "Ana está digitando…", tom: "digitando" }],
    ["two typers", grupo, { digitando: { a: { nome: "Ana Lima" }, c: { nome: "Caio" } } }, { texto: "Ana, Caio estão digitando…", tom: "digitando" }],
    ["direct typer", { type: "DIRECT" }, { digitando: { a: { nome: "Ana" } } }, { texto: "digitando…", tom: "digitando" }],
    ["group members", grupo, {}, { texto: "Você, Ana", tom: null }],
    ["group without members", { type: "GROUP", memberCount: 40 }, {}, { texto: "40 participantes", tom: null }],
    ["direct online", { type: "DIRECT" }, { presenca: { online: true } }, { texto: "online", tom: "online" }],
    ["direct, no presence", { type: "DIRECT" }, {}, { texto: "", tom: null }],
  ])("%s", (_n, c, o, esperado) => expect(subtitulo(c, { eu: EU, ...o })).toEqual(esperado));

  test("a group lists at most eight members", () => {
    const members = Array.from({ length: 10 }, (_, i) => ({ userId: `u${i}`, user: { name: `N${i} Sobrenome` } }));
    expect(subtitulo({ type: "GROUP", members }, { eu: EU }).texto.split(", ")).toHaveLength(8);
  });

  test("option labels and toasts", () => {
    expect([rotuloDoPrazo(null), rotuloDoPrazo(86400), rotuloDoLento(undefined), rotuloDoLento(60)]).toEqual(["Desligadas", "24 horas", "Desligado", "1 minuto"]);
    expect(avisoDaOpcao("temporarias", 604800)).toBe("Temporárias ligadas: 7 dias");
    expect(avisoDaOpcao("temporarias", null)).toBe("Temporárias desligadas");
    expect(avisoDaOpcao("lento", 300)).toBe("Modo lento ligado: 5 minutos");
    expect(avisoDaOpcao("lento", null)).toBe("Modo lento desligado");
  });
});

test.each([
  ["TOO_MANY_REACTIONS", "Cada pessoa pode deixar até 3 reações por mensagem."],
  ["REACTIONS_OFF", "As reações estão desligadas nesta conversa."],
  ["REACTION_NOT_ALLOWED", "Essa reação não está liberada nesta conversa."],
])("reaction refusal %s", (reason, texto) =>
  expect(textoDaRecusaDeReacao(new ApiError("FORBIDDEN", "x", 403, { reason }))).toBe(texto));

describe("info panel", () => {
  test("the owner first, then admins, then members by name", () => {
    const membros = [
      { userId: "1", role: "MEMBER", user: { name: "Zeca" } },
      { userId: "2", role: "ADMIN", user: { name: "Bruna" } },
      { userId: "3", role: "MEMBER", user: { name: "Ana" } },
      { userId: "4", role: "OWNER", user: { name: "Yuri" } },
      { userId: "5", role: "ADMIN", user: { name: "Álvaro" } },
      { userId: "6", role: "MEMBER", user: {} },
    ];
    expect(membrosOrdenados(membros).map((m) => m.userId)).toEqual(["4", "5", "2", "6", "3", "1"]);
  });

  test("participants and business lines", () => {
    expect([participantes(1), participantes(3)]).toEqual(["1 participante", "3 participantes"]);
    const b = { hours: "9h às 18h", address: "Rua A, 10", city: "Recife", state: "PE", phone: "5581999998888", website: "loja.example" };
    expect(linhasDaEmpresa(b, (t) => `tel:${t}`)).toEqual(["🕑 9h às 18h", "📍 Rua A, 10 · Recife/PE", "📞 tel:5581999998888", "🌐 loja.example"]);
    expect(linhasDaEmpresa({ address: "Rua B" }, String)).toEqual(["📍 Rua B"]);
  });
});
