// The delivery state of one of the user's own messages, from its local status and the conversation's read marks.
import type { Mensagem } from "../nativo";

export type EstadoDeEntrega = "PENDING" | "SENDING" | "FAILED" | "SENT" | "DELIVERED" | "READ";

export interface MarcasDaConversa {
  deliveredUpToId?: number | null;
  readUpToId?: number | null;
}

const numero = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function estadoDeEntrega(mensagem: Mensagem, marcas: MarcasDaConversa = {}): EstadoDeEntrega {
  const status = mensagem?.localStatus;
  if (status === "FAILED") return "FAILED";
  if (status === "SENDING") return "SENDING";
  const id = mensagem?.id;
  if (status === "PENDING" || !numero(id)) return "PENDING";
  if (numero(marcas.readUpToId) && id <= marcas.readUpToId) return "READ";
  if (numero(marcas.deliveredUpToId) && id <= marcas.deliveredUpToId) return "DELIVERED";
  return "SENT";
}
