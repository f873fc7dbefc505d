// Drafts: the text typed in each conversation (page memory) and the draft last known to the service, which
// `salvarRascunho` keeps in step without sending an unchanged draft back.
import { servico } from "../servico";

export const rascunhos = new Map<string, string>();
export const rascunhosEnviados = new Map<string, string>();

export async function salvarRascunho(conversa: string, texto: string): Promise<void> {
  const conhecido = rascunhosEnviados.get(conversa);
  if (conhecido === texto || (conhecido === undefined && !texto.trim())) return;
  rascunhosEnviados.set(conversa, texto);
  try {
    await servico.conversas.rascunho(conversa, texto); // as typed, untrimmed
  } catch {
    rascunhosEnviados.delete(conversa); // the next save sends again
  }
}
