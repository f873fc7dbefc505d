import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { entradaDaLista } from "./entradaDaLista";
import { LinhaDaConversa } from "./linha";
import { contarArquivadas, contarNaoLidas, filtrarConversas, regraDaPasta, vizinha, type Filtro, type Pasta } from "./lista.logica";

const EU = "usr-eu";
const membros = [
  { userId: EU, role: "MEMBER", user: { id: EU, name: "Eu Mesmo", avatarUrl: null } },
  { userId: "usr-ana", role: "ADMIN", user: { id: "usr-ana", name: "Ana Souza", avatarUrl: "https://x/a.png" } },
];
const msg = (extra: Record<string, any>) => ({
  id: 901, key: "k901", conversationId: "c", senderId: "usr-ana", senderName: "Ana Souza", type: "TEXT",
  content: "olá", createdAt: "2026-12-16T10:00:00.000Z", updatedAt: "2026-12-16T10:00:00.000Z", reactions: [],
  replyTo: null, meta: null, hidden: false, ...extra,
});
// Whole entries as the store lists them: every kind of last message a row describes, the marks the ticks read,
// drafts, flags and the members a row never shows.
const inteira = (id: string, extra: Record<string, any>, ultima: Record<string, any> | null) => ({
  id, type: "GROUP", title: `Turma ${id}`, peerId: null, avatarUrl: null, description: "um grupo", memberCount: 2,
  members: membros, myRole: "MEMBER", myRights: { deleteMessages: true }, myPermissions: { sendMessages: true },
  options: { messageTtlSeconds: null }, draft: null, leftAt: null, isMuted: false, isPinned: false, isArchived: false,
  markedUnread: false, unreadCount: 0, lastReadMessageId: 3, deliveredUpToId: null, readUpToId: null,
  lastMessage: null, createdAt: "2026-12-01T00:00:00.000Z", updatedAt: "2026-12-16T10:00:00.000Z",
  ...extra, lastLocal: ultima, lastActivityAt: ultima?.createdAt ?? "2026-12-15T09:00:00.000Z",
});
const anexo = (extra: Record<string, any> = {}) => ({ id: "a1", url: "https://x/f", mimeType: "image/png", size: 10, ...extra });

const TODAS = [
  inteira("texto", { unreadCount: 3 }, msg({ content: "Bom *dia* ||segredo|| pessoal" })),
  inteira("direta", { type: "DIRECT", peerId: "usr-ana", title: "Ana Souza", avatarUrl: "https://x/a.png" }, msg({ content: "oi" })),
  inteira("minha-lida", { type: "DIRECT", peerId: "usr-ana", readUpToId: 950, deliveredUpToId: 950 }, msg({ senderId: EU, senderName: "Eu Mesmo" })),
  inteira("minha-entregue", { deliveredUpToId: 901 }, msg({ senderId: EU })),
  inteira("minha-pendente", {}, msg({ senderId: EU, id: null, localStatus: "PENDING" })),
  inteira("minha-falhou", {}, msg({ senderId: EU, id: null, localStatus: "FAILED" })),
  inteira("foto", { isPinned: true }, msg({ type: "IMAGE", content: "", attachments: [anexo()] })),
  inteira("fotos", {}, msg({ type: "IMAGE", content: "", attachments: [anexo(), anexo({ id: "a2" })] })),
  inteira("legenda", {}, msg({ type: "IMAGE", content: "na praia", attachments: [anexo()] })),
  inteira("video", { isMuted: true, unreadCount: 1 }, msg({ type: "VIDEO", content: "", attachments: [anexo({ durationMs: 65000 })] })),
  inteira("gif", {}, msg({ type: "VIDEO", content: "", meta: { gif: true, width: 3 }, attachments: [anexo()] })),
  inteira("redondo", {}, msg({ type: "VIDEO", content: "", meta: { videoNote: true }, attachments: [anexo({ durationMs: 9000 })] })),
  inteira("audio", {}, msg({ type: "AUDIO", content: "", attachments: [anexo({ durationMs: 3000, waveform: [1, 2, 3] })] })),
  inteira("documento", {}, msg({ type: "DOCUMENT", content: "", attachments: [anexo({ fileName: "contrato.pdf" })] })),
  inteira("local", {}, msg({ type: "LOCATION", content: JSON.stringify({ name: "Parque", lat: 1, lng: 2 }) })),
  inteira("ao-vivo", {}, msg({ type: "LOCATION", content: "{}", live: { until: "x" } })),
  inteira("figurinha", {}, msg({ type: "STICKER", content: "", sticker: { id: "s", emoji: "🐱", url: "https://x/s" } })),
  inteira("contato", {}, msg({ type: "CONTACT", content: JSON.stringify({ name: "Bia", phone: "1" }) })),
  inteira("enquete", {}, msg({ type: "POLL", content: JSON.stringify({ question: "Pizza?" }) })),
  inteira("sistema", {}, msg({ type: "SYSTEM", senderId: null, content: JSON.stringify({ event: "MEMBER_ADDED", actorId: "usr-ana", actorName: "Ana", targetIds: [EU], targetNames: ["Eu"] }) })),
  inteira("chamada", {}, msg({ type: "SYSTEM", content: JSON.stringify({ event: "CALL", video: true, status: "MISSED" }) })),
  inteira("apagada", {}, msg({ deletedAt: "2026-12-16T11:00:00.000Z" })),
  inteira("indisponivel", {}, msg({ unavailable: true })),
  inteira("unica", {}, msg({ type: "IMAGE", viewOnce: true, content: "" })),
  inteira("canal", { type: "CHANNEL", markedUnread: true }, msg({ content: "novidades" })),
  inteira("rascunho", { draft: { text: "  quase\n pronto ", updatedAt: "x" } }, msg({})),
  inteira("saiu", { leftAt: "2026-12-10T00:00:00.000Z" }, null),
  inteira("vazia", { isArchived: true, unreadCount: 4 }, null),
  inteira("salva", { isSaved: true, type: "DIRECT" }, msg({ senderId: EU, content: "nota" })),
  inteira("estranha", { draft: "texto solto" }, msg({ meta: "x", sticker: 3, attachments: [null, 7] })),
];

describe("compact list entries", () => {
  const compactas = TODAS.map(entradaDaLista);

  it("draw exactly the rows the whole entries draw, open or not", () => {
    TODAS.forEach((c, i) => {
      for (const ativa of [false, true]) {
        const linha = (conversa: Record<string, any>) =>
          renderToStaticMarkup(<LinhaDaConversa conversa={conversa} posicao={i} ativa={ativa} eu={EU} abrir={() => {}} />);
        expect(linha(compactas[i]), `${c.id}${ativa ? " aberta" : ""}`).toBe(linha(c));
      }
    });
  });

  it("give the same tabs, folders, search results, counts and neighbours", () => {
    const pastas: Pasta[] = [
      { id: "p", name: "P", emoji: null, included: ["direta"], excluded: ["foto"], includeTypes: ["GROUP"], excludeArchived: true, excludeMuted: true, unreadOnly: false },
      { id: "q", name: "Q", emoji: null, included: [], excluded: [], includeTypes: ["BUSINESS", "CHANNEL"], excludeArchived: false, excludeMuted: false, unreadOnly: true },
    ];
    const empresas = new Set(["usr-ana"]);
    const ids = (l: readonly Record<string, any>[]) => l.map((c) => c.id);
    for (const aba of ["tudo", "naoLidas", "grupos", "fixadas", "pasta:p", "pasta:q"] as const)
      for (const busca of ["", "turma", "PRAIA", "segredo", "parque"])
        for (const arquivadas of [false, true]) {
          const f: Filtro = { aba, busca, arquivadas, pastas, empresas };
          expect(ids(filtrarConversas(compactas, f)), `${aba} ${busca} ${arquivadas}`).toEqual(ids(filtrarConversas(TODAS, f)));
        }
    TODAS.forEach((c, i) => pastas.forEach((p) => expect(regraDaPasta(compactas[i], p, empresas)).toBe(regraDaPasta(c, p, empresas))));
    expect(contarNaoLidas(compactas)).toBe(contarNaoLidas(TODAS));
    expect(contarArquivadas(compactas)).toBe(contarArquivadas(TODAS));
    expect(vizinha(compactas, "foto", false, 1)).toBe(vizinha(TODAS, "foto", false, 1));
  });

  it("keep nothing a row does not show", () => {
    const e = compactas[0];
    for (const m of ["members", "myRights", "myPermissions", "options", "description", "lastMessage", "lastReadMessageId"]) expect(e).not.toHaveProperty(m);
    for (const m of ["key", "reactions", "replyTo", "hidden", "conversationId"]) expect(e.lastLocal).not.toHaveProperty(m);
    expect(entradaDaLista(TODAS[12]).lastLocal!.attachments).toEqual([{ durationMs: 3000 }]);
    expect(JSON.stringify(e).length).toBeLessThan(JSON.stringify(TODAS[0]).length / 2);
  });
});
