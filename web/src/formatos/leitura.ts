// What a screen reader reads for the things drawn as pictures or scattered over a row: the delivery ticks, a
// conversation row, a message. Each name is a sentence of parts joined by ", ", empty parts left out.
import type { EstadoDeEntrega } from "./entrega";

const TEXTO_DA_ENTREGA: Record<EstadoDeEntrega, string> = {
  PENDING: "enviando",
  SENDING: "enviando",
  FAILED: "não enviada",
  SENT: "enviada",
  DELIVERED: "entregue",
  READ: "lida",
};

export const textoDaEntrega = (estado: EstadoDeEntrega) => TEXTO_DA_ENTREGA[estado];

const frase = (partes: readonly (string | null | undefined | false)[]) =>
  partes
    .map((p) => (typeof p === "string" ? p.trim() : ""))
    .filter(Boolean)
    .join(", ");

export interface PartesDaLinha {
  titulo: string;
  hora: string;
  // The second line as drawn: typing, a draft, or the last message with its ticks.
  tipo: "digitando" | "rascunho" | "previa";
  texto: string;
  entrega?: EstadoDeEntrega | null;
  naoLidas?: number | null;
  marcadaNaoLida?: boolean;
  silenciada?: boolean;
  fixada?: boolean;
}

export function nomeDaLinhaDaConversa(p: PartesDaLinha): string {
  const n = p.naoLidas ?? 0;
  return frase([
    p.titulo,
    p.hora,
    p.tipo === "previa" && p.entrega ? textoDaEntrega(p.entrega) : null,
    p.tipo === "rascunho" ? `Rascunho: ${p.texto}` : p.texto,
    n > 0 ? (n === 1 ? "1 não lida" : `${n > 99 ? "99+" : n} não lidas`) : p.marcadaNaoLida ? "Marcada como não lida" : null,
    p.silenciada && "silenciada",
    p.fixada && "fixada",
  ]);
}

export interface PartesDaMensagem {
  minha: boolean;
  remetente?: string | null;
  texto: string;
  hora: string;
  entrega?: EstadoDeEntrega | null;
  editada?: boolean;
}

// Own messages read "Você"; others the sender's name ("Mensagem" when it has none).
export function nomeDaMensagem(p: PartesDaMensagem): string {
  return frase([
    p.minha ? "Você" : p.remetente || "Mensagem",
    p.texto,
    p.editada && "editada",
    p.hora,
    p.minha && p.entrega ? textoDaEntrega(p.entrega) : null,
  ]);
}
