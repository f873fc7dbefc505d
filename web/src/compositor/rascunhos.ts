// Drafts: the text typed in each conversation (page memory) and the draft last known to the service, which
// `salvarRascunho` keeps in step without sending an unchanged draft back.
import { servico } from "../servico";

export const rascunhos = new Map<string, string>();
export const rascunhosEnviados = new Map<string, string>();

// The saves of one conversation go out one after another, so that the empty draft of a send is never overtaken
// by the save of the text it sent.
const emCurso = new Map<string, Promise<void>>();

export function salvarRascunho(conversa: string, texto: string): Promise<void> {
  const conhecido = rascunhosEnviados.get(conversa);
  if (conhecido === texto || (conhecido === undefined && !texto.trim())) return Promise.resolve();
  rascunhosEnviados.set(conversa, texto);
  const vez = (emCurso.get(conversa) ?? Promise.resolve()).then(async () => {
    try {
      await servico.conversas.rascunho(conversa, texto); // as typed, untrimmed
    } catch {
      if (rascunhosEnviados.get(conversa) === texto) rascunhosEnviados.delete(conversa); // the next save sends again
    }
  });
  emCurso.set(conversa, vez);
  void vez.finally(() => {
    if (emCurso.get(conversa) === vez) emCurso.delete(conversa);
  });
  return vez;
}
