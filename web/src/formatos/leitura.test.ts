import { describe, expect, it } from "vitest";
import { nomeDaLinhaDaConversa, nomeDaMensagem, textoDaEntrega, type PartesDaLinha, type PartesDaMensagem } from "./leitura";

describe("names read by a screen reader", () => {
  it.each([
    ["PENDING", "enviando"], ["SENDING", "enviando"], ["FAILED", "não enviada"], ["SENT", "enviada"],
    ["DELIVERED", "entregue"], ["READ", "lida"],
  ] as const)("the %s tick reads %s", (estado, texto) => expect(textoDaEntrega(estado)).toBe(texto));

  const linha = (p: Partial<PartesDaLinha>): PartesDaLinha => ({ titulo: "Ana Souza", hora: "01/12/2026", tipo: "previa", texto: "", ...p });
  it.each<[string, Partial<PartesDaLinha>, string]>([
    ["unread count", { texto: "Pode ser no lugar de sempre.", naoLidas: 4 }, "Ana Souza, 01/12/2026, Pode ser no lugar de sempre., 4 não lidas"],
    ["one unread", { texto: "Oi", naoLidas: 1 }, "Ana Souza, 01/12/2026, Oi, 1 não lida"],
    ["over 99", { texto: "Oi", naoLidas: 150 }, "Ana Souza, 01/12/2026, Oi, 99+ não lidas"],
    ["own last message", { texto: "Combinado", entrega: "READ" }, "Ana Souza, 01/12/2026, lida, Combinado"],
    ["ticks not shown under a draft", { tipo: "rascunho", texto: "vou  levar", entrega: "SENT" }, "Ana Souza, 01/12/2026, Rascunho: vou  levar"],
    ["typing", { tipo: "digitando", texto: "digitando…" }, "Ana Souza, 01/12/2026, digitando…"],
    ["marked unread, muted and pinned", { texto: "Oi", marcadaNaoLida: true, silenciada: true, fixada: true },
      "Ana Souza, 01/12/2026, Oi, Marcada como não lida, silenciada, fixada"],
    ["blank parts left out", { titulo: "Grupo", hora: "", texto: "  " }, "Grupo"],
  ])("a conversation row: %s", (_caso, partes, nome) => expect(nomeDaLinhaDaConversa(linha(partes))).toBe(nome));

  it.each<[string, PartesDaMensagem, string]>([
    ["own, read", { minha: true, remetente: "Você Demo", texto: "Oi", hora: "10:30", entrega: "READ" }, "Você, Oi, 10:30, lida"],
    ["own, failed", { minha: true, texto: "Oi", hora: "10:31", entrega: "FAILED" }, "Você, Oi, 10:31, não enviada"],
    ["someone else's, no ticks", { minha: false, remetente: "Ana Souza", texto: "Foto", hora: "09:00", entrega: "READ" }, "Ana Souza, Foto, 09:00"],
    ["edited, without a sender name", { minha: false, remetente: "", texto: "Oi", hora: "09:00", editada: true }, "Mensagem, Oi, editada, 09:00"],
  ])("a message: %s", (_caso, partes, nome) => expect(nomeDaMensagem(partes)).toBe(nome));
});
