// The local copies the conversation view keeps: only those of the attachments of the messages it holds. The
// window lets old pages go as messages keep arriving, and what it read again is looked up again (a message read
// again is a new object), so copies of messages it let go would only pile up for as long as the view is open.
import type { Mensagem, MidiaLocal } from "../../nativo";

export function locaisDaJanela(
  locais: Record<string, MidiaLocal>,
  mensagens: readonly Mensagem[],
): Record<string, MidiaLocal> {
  const ids = new Set<string>();
  for (const m of mensagens) if (Array.isArray(m.attachments)) for (const a of m.attachments) ids.add(String(a?.id));
  const chaves = Object.keys(locais);
  if (chaves.every((id) => ids.has(id))) return locais;
  const r: Record<string, MidiaLocal> = {};
  for (const id of chaves) if (ids.has(id)) r[id] = locais[id];
  return r;
}
