// The local copies the conversation view keeps: those of the attachments of the messages it holds. The window
// lets old pages go as messages keep arriving, and what it read again is looked up again (a message read again is
// a new object), so copies of messages it let go would only pile up for as long as the view is open. They go a
// hundred at a time (`FOLGA`): each time the copies change, every drawn bubble is drawn again.
import type { Mensagem, MidiaLocal } from "../../nativo";

export const FOLGA = 100;

export function locaisDaJanela(
  locais: Record<string, MidiaLocal>,
  mensagens: readonly Mensagem[],
  folga = FOLGA,
): Record<string, MidiaLocal> {
  const ids = new Set<string>();
  for (const m of mensagens) if (Array.isArray(m.attachments)) for (const a of m.attachments) ids.add(String(a?.id));
  const chaves = Object.keys(locais);
  if (chaves.filter((id) => !ids.has(id)).length <= folga) return locais;
  const r: Record<string, MidiaLocal> = {};
  for (const id of chaves) if (ids.has(id)) r[id] = locais[id];
  return r;
}
