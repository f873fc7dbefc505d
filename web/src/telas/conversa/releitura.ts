// How much of a conversation the view reads again from the store after a change. A change that only added messages
// newer than every loaded one (an arrival, the acknowledgement of one's own message) is covered by the newest page;
// any other change (an edit, a reaction, a deletion, a clear) may touch any loaded message, and all of them are read
// again. Reading every loaded message at each arrival made an open conversation cost more with every message that
// came in while it was open. Pure.
import type { Mensagem } from "../../nativo";

const temId = (m: Mensagem): m is Mensagem & { id: number } => typeof m.id === "number" && Number.isFinite(m.id);

// Of a batch the store took, the messages of `conversa` newer than `maisNova` (the newest loaded server id), and
// whether the batch changes the conversation only by adding them. A batch without messages of the conversation
// (the store named it for another reason) is no arrival.
export function chegadasDoLote(
  lote: readonly Mensagem[],
  conversa: string,
  maisNova: number | null,
): { novas: number; soChegadas: boolean } {
  const daqui = lote.filter((m) => String(m.conversationId) === conversa);
  const novas = maisNova == null ? 0 : daqui.filter((m) => temId(m) && m.id > maisNova).length;
  return { novas, soChegadas: daqui.length > 0 && maisNova != null && novas === daqui.length };
}

// The number of server messages to read: the newest page when every change since the last read (`mudancas`, the
// counter's steps) was an arrival (`chegadas` of them) and fewer than a page of new messages came (`novas`), so
// that the page still reaches the loaded ones; otherwise every loaded one and the new ones (at most `maximo`).
export function limiteDaReleitura(
  mudancas: number,
  chegadas: number,
  carregadas: number,
  novas: number,
  pagina: number,
  maximo: number,
): number {
  const todas = Math.min(maximo, Math.max(pagina, carregadas + novas));
  return mudancas >= 0 && mudancas === chegadas && novas < pagina ? Math.min(pagina, todas) : todas;
}
