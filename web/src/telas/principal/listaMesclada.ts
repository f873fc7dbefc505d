// Bringing the loaded conversation list up to date with a read of only the conversations that changed: the
// changed entries leave their places and come back where the store's order puts them now (pinned first, then
// by last activity, newest first). Entries that did not change keep their objects, so the rows and the open
// conversation drawn from them are not drawn again.
import type { Conversa } from "../../nativo";

const fixada = (c: Conversa) => (c.isPinned ? 1 : 0);
const atividade = (c: Conversa) => (typeof c.lastActivityAt === "string" ? c.lastActivityAt : "");

// Whether `a` goes strictly before `b` in the store's list order.
function vemAntes(a: Conversa, b: Conversa): boolean {
  const fa = fixada(a);
  const fb = fixada(b);
  if (fa !== fb) return fa > fb;
  return atividade(a) > atividade(b);
}

// `pedidas`: the ids that were read again; `lidas`: the store's answer for them, in list order. An id asked
// for and not answered is no longer stored and leaves the list.
export function mesclarConversas<T extends Conversa>(
  lista: readonly T[],
  pedidas: ReadonlySet<string>,
  lidas: readonly T[],
): T[] {
  const resto = lista.filter((c) => !pedidas.has(c.id));
  const novas = [...lidas].sort((a, b) => (vemAntes(a, b) ? -1 : vemAntes(b, a) ? 1 : 0));
  const r: T[] = [];
  let i = 0;
  let j = 0;
  while (i < resto.length || j < novas.length) {
    if (j < novas.length && (i >= resto.length || vemAntes(novas[j], resto[i]))) r.push(novas[j++]);
    else r.push(resto[i++]);
  }
  return r;
}
