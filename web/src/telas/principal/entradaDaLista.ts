// What the list keeps of each stored conversation: only the members its rows, tabs, folders, search, the
// archived count, the rail badge and the Alt+arrow neighbour read. A whole entry (members with their users,
// rights, options, the full last message) costs several times as much, and a large account holds tens of
// thousands of them; the open conversation's entry is read whole on its own (principal.tsx). The texts are the
// entry's own (shared, not copied), so a compact entry draws exactly the row the whole one draws.
import type { Conversa, Mensagem } from "../../nativo";

// The members of a last message that its preview line, delivery ticks, time and the search read.
export interface UltimaDaLista {
  id?: unknown;
  type?: unknown;
  content?: unknown;
  senderId?: unknown;
  senderName?: unknown;
  createdAt?: unknown;
  deletedAt?: unknown;
  localStatus?: unknown;
  unavailable?: unknown;
  viewOnce?: unknown;
  live?: unknown;
  attachments?: { durationMs?: unknown; fileName?: unknown }[];
  meta?: { gif?: unknown; videoNote?: unknown };
  sticker?: { emoji?: unknown };
}

export interface EntradaDaLista {
  id: string;
  type?: unknown;
  title?: unknown;
  peerId?: unknown;
  avatarUrl?: unknown;
  isSaved?: unknown;
  isPinned?: unknown;
  isArchived?: unknown;
  isMuted?: unknown;
  unreadCount?: unknown;
  markedUnread?: unknown;
  leftAt?: unknown;
  deliveredUpToId?: unknown;
  readUpToId?: unknown;
  lastActivityAt?: unknown;
  draft?: { text: string } | null;
  lastLocal: UltimaDaLista | null;
  [membro: string]: any;
}

const objeto = (v: unknown): Record<string, any> | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as any) : null);

// Members copied only when present, so that an absent one stays absent (not undefined-but-present).
function copiar<T extends object>(destino: T, origem: Record<string, any>, membros: readonly string[]): T {
  for (const m of membros) if (m in origem) (destino as any)[m] = origem[m];
  return destino;
}

const DA_MENSAGEM = ["id", "type", "content", "senderId", "senderName", "createdAt", "deletedAt", "localStatus", "unavailable", "viewOnce", "live"] as const;
const DA_CONVERSA = [
  "id", "type", "title", "peerId", "avatarUrl", "isSaved", "isPinned", "isArchived", "isMuted", "unreadCount",
  "markedUnread", "leftAt", "deliveredUpToId", "readUpToId", "lastActivityAt",
] as const;

export function ultimaDaLista(m: Mensagem | null | undefined): UltimaDaLista | null {
  const o = objeto(m);
  if (!o) return null;
  const u = copiar<UltimaDaLista>({}, o, DA_MENSAGEM);
  if (Array.isArray(o.attachments))
    u.attachments = o.attachments.map((a: any) => {
      const ao = objeto(a);
      return ao ? copiar({}, ao, ["durationMs", "fileName"]) : {};
    });
  const meta = objeto(o.meta);
  if (meta) u.meta = copiar({}, meta, ["gif", "videoNote"]);
  const figurinha = objeto(o.sticker);
  if (figurinha) u.sticker = copiar({}, figurinha, ["emoji"]);
  return u;
}

export function entradaDaLista(c: Conversa): EntradaDaLista {
  const e = copiar<EntradaDaLista>({ id: c.id, lastLocal: null }, c, DA_CONVERSA);
  e.lastLocal = ultimaDaLista(c.lastLocal);
  const rascunho = objeto(c.draft)?.text;
  if (typeof rascunho === "string") e.draft = { text: rascunho };
  return e;
}
