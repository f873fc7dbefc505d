// The conversation list's rules: tabs, folder membership, filtering, the rail badge, row texts and the
// neighbour chosen by the Option/Alt + arrow shortcut. Pure functions over the stored conversation records.
import type { Conversa, Usuario } from "../../nativo";
import type { Digitando } from "../../estado/geral";
import { estadoDeEntrega, previaNaLista, primeiroNome, semAcentos, type EstadoDeEntrega } from "../../formatos";

export interface Pasta {
  id: string;
  name: string;
  emoji?: string | null;
  included: string[];
  excluded: string[];
  includeTypes: string[];
  excludeArchived: boolean;
  excludeMuted: boolean;
  unreadOnly: boolean;
}

export type IdDaAba = "tudo" | "naoLidas" | "grupos" | "fixadas" | `pasta:${string}`;
export interface Aba {
  id: IdDaAba;
  rotulo: string;
}

const FILTROS: Aba[] = [
  { id: "tudo", rotulo: "Tudo" },
  { id: "naoLidas", rotulo: "Não lidas" },
  { id: "grupos", rotulo: "Grupos" },
  { id: "fixadas", rotulo: "Fixadas" },
];

const textos = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const texto = (v: unknown) => (typeof v === "string" ? v : "");

// The folders of the service's answer; none when folders are switched off. Malformed entries are left out.
export function pastasDaResposta(resposta: { enabled?: unknown; folders?: unknown } | null | undefined): Pasta[] {
  if (!resposta || resposta.enabled === false || !Array.isArray(resposta.folders)) return [];
  const pastas: Pasta[] = [];
  for (const f of resposta.folders as any[]) {
    if (!f || typeof f !== "object" || (typeof f.id !== "string" && typeof f.id !== "number")) continue;
    pastas.push({
      id: String(f.id),
      name: texto(f.name),
      emoji: texto(f.emoji) || null,
      included: textos(f.included),
      excluded: textos(f.excluded),
      includeTypes: textos(f.includeTypes),
      excludeArchived: f.excludeArchived === true,
      excludeMuted: f.excludeMuted === true,
      unreadOnly: f.unreadOnly === true,
    });
  }
  return pastas;
}

export function abasDaLista(pastas: readonly Pasta[]): Aba[] {
  return [
    ...FILTROS,
    ...pastas.map((p): Aba => ({ id: `pasta:${p.id}`, rotulo: p.emoji ? `${p.emoji} ${p.name}` : p.name })),
  ];
}

export const precisaDeEmpresas = (pastas: readonly Pasta[]) => pastas.some((p) => p.includeTypes.includes("BUSINESS"));

export function idsDeEmpresas(usuarios: readonly Usuario[]): Set<string> {
  return new Set(usuarios.filter((u) => u?.accountType === "BUSINESS" && typeof u.id === "string").map((u) => u.id));
}

// The tab to keep when the folders change: a folder tab whose folder is gone falls back to "tudo".
export function abaValida(aba: IdDaAba, pastas: readonly Pasta[]): IdDaAba {
  if (!aba.startsWith("pasta:")) return aba;
  const id = aba.slice("pasta:".length);
  return pastas.some((p) => p.id === id) ? aba : "tudo";
}

const naoLida = (c: Conversa) => (c.unreadCount ?? 0) > 0 || !!c.markedUnread;

export function regraDaPasta(c: Conversa, pasta: Pasta, empresas: ReadonlySet<string>): boolean {
  if (pasta.excluded.includes(c.id)) return false;
  const tipo = c.type === "DIRECT" && typeof c.peerId === "string" && empresas.has(c.peerId) ? "BUSINESS" : c.type;
  if (!pasta.included.includes(c.id) && !pasta.includeTypes.includes(tipo)) return false;
  if (pasta.excludeArchived && c.isArchived) return false;
  if (pasta.excludeMuted && c.isMuted) return false;
  if (pasta.unreadOnly && !naoLida(c)) return false;
  return true;
}

export interface Filtro {
  aba: IdDaAba;
  busca: string;
  arquivadas: boolean;
  pastas: readonly Pasta[];
  empresas: ReadonlySet<string>;
}

export function filtrarConversas(conversas: readonly Conversa[], f: Filtro): Conversa[] {
  const termo = semAcentos(f.busca.trim());
  const pasta = f.aba.startsWith("pasta:") ? f.pastas.find((p) => `pasta:${p.id}` === f.aba) : undefined;
  if (pasta && !f.arquivadas && f.busca === "") return conversas.filter((c) => regraDaPasta(c, pasta, f.empresas));
  return conversas.filter((c) => {
    if (!!c.isArchived !== f.arquivadas) return false;
    if (termo) return semAcentos(`${texto(c.title)} ${texto(c.lastLocal?.content)}`).includes(termo);
    switch (f.aba) {
      case "naoLidas":
        return naoLida(c);
      case "grupos":
        return c.type !== "DIRECT";
      case "fixadas":
        return !!c.isPinned;
      default:
        return true;
    }
  });
}

// The rail badge counts conversations, not messages: unread, neither archived nor muted.
export const contarNaoLidas = (conversas: readonly Conversa[]) =>
  conversas.filter((c) => !c.isArchived && !c.isMuted && (c.unreadCount ?? 0) > 0).length;

export const rotuloDoContador = (n: number) => (n > 99 ? "99+" : String(n));

export const contarArquivadas = (conversas: readonly Conversa[]) => conversas.filter((c) => !!c.isArchived).length;

export const mostraLinhaArquivadas = (f: Pick<Filtro, "aba" | "busca" | "arquivadas">, arquivadas: number) =>
  !f.arquivadas && !f.busca && f.aba === "tudo" && arquivadas > 0;

// Entrance delay of the row at `posicao`: it stops growing after the twelfth row.
export const atrasoDaEntrada = (posicao: number) => 18 * Math.min(posicao, 12);

export function textoSemResultado(busca: string, total: number): { tipo: "busca" | "vazia" | "filtro"; texto: string } {
  if (busca.trim()) return { tipo: "busca", texto: `Nada encontrado para “${busca}”.` };
  if (total === 0) return { tipo: "vazia", texto: "Suas conversas aparecem aqui." };
  return { tipo: "filtro", texto: "Nenhuma conversa neste filtro." };
}

export type SegundaLinha =
  | { tipo: "digitando"; texto: string }
  | { tipo: "rascunho"; texto: string }
  | { tipo: "previa"; entrega: EstadoDeEntrega | null; texto: string };

export function segundaLinha(
  c: Conversa,
  ctx: { digitando?: Record<string, Digitando>; aberta: string | null; eu: string },
): SegundaLinha {
  const quem = Object.values(ctx.digitando ?? {});
  if (quem.length) {
    return { tipo: "digitando", texto: c.type === "DIRECT" ? "digitando…" : `${primeiroNome(quem[0].nome)} está digitando…` };
  }
  const rascunho = texto(c.draft?.text).replace(/\s+/gu, " ").trim();
  if (c.id !== ctx.aberta && rascunho) return { tipo: "rascunho", texto: rascunho };
  const ultima = c.lastLocal;
  const minha = !!ultima && ultima.senderId === ctx.eu && ultima.type !== "SYSTEM" && !ultima.deletedAt;
  const entrega = minha ? estadoDeEntrega(ultima, c) : null;
  if (c.leftAt && !ultima) return { tipo: "previa", entrega, texto: "Você não participa mais" };
  return { tipo: "previa", entrega, texto: previaNaLista(ultima, c.type, ctx.eu) };
}

export const instanteDaLinha = (c: Conversa): string | null => c.lastLocal?.createdAt ?? c.lastActivityAt ?? null;

// The conversation Option/Alt + ↓ (+1) or ↑ (-1) opens: among those of the current view, in the loaded order;
// without an open one, the first; the ends do not wrap. Null when there is none or nothing changes.
export function vizinha(conversas: readonly Conversa[], aberta: string | null, arquivadas: boolean, passo: 1 | -1): string | null {
  const daVista = conversas.filter((c) => !!c.isArchived === arquivadas);
  if (!daVista.length) return null;
  const i = aberta ? daVista.findIndex((c) => c.id === aberta) : -1;
  if (i < 0) return daVista[0].id;
  const j = Math.min(daVista.length - 1, Math.max(0, i + passo));
  return j === i ? null : daVista[j].id;
}
