// The conversation view's rules: permissions, rows (day separators, groups, the unread divider), read marking,
// the header's subtitle, the composer notice, the options menu and the info panel's lists. Pure.
import type { Conversa, Mensagem } from "../../nativo";
import { diferencaEmDias, lerInstante, prazoPorExtenso, primeiroNome, rotuloDoDia, vistoPorUltimo, type Instante } from "../../formatos";
import { limites } from "../../estado/limites";
import { ehApiError } from "../../servico/erros";
import { textoDoErro } from "../../servico";

const temId = (m: Mensagem | null | undefined): m is Mensagem & { id: number } =>
  typeof m?.id === "number" && Number.isFinite(m.id);
const texto = (v: unknown) => (typeof v === "string" ? v : "");
const positivo = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : null);

export interface Permissoes {
  grupal: boolean;
  canal: boolean;
  admin: boolean;
  apagaDosOutros: boolean;
  nomesDosMembros: string[];
  podeMudarPrazo: boolean;
  podeMudarLento: boolean;
  restrito: boolean;
  podeFigurinha: boolean;
  bloqueado: boolean;
  lentoSegundos: number | null;
}

export function permissoes(c: Conversa): Permissoes {
  const direta = c.type === "DIRECT";
  const grupo = c.type === "GROUP";
  const canal = c.type === "CHANNEL";
  const admin = c.myRole === "ADMIN" || c.myRole === "OWNER";
  const o = c.options ?? {};
  const restrito = !admin && grupo && c.myPermissions?.sendMessages === false;
  const membros: any[] = Array.isArray(c.members) ? c.members : [];
  return {
    grupal: !direta,
    canal,
    admin,
    apagaDosOutros: admin && c.myRights?.deleteMessages !== false,
    nomesDosMembros: membros.map((m) => texto(m?.user?.name)).filter(Boolean),
    // Group members only when the group says outright that not only admins edit; never in a channel.
    podeMudarPrazo: direta || (grupo && (admin || o.onlyAdminsEdit === false)),
    podeMudarLento: grupo && admin,
    restrito,
    podeFigurinha: admin || direta || c.myPermissions?.sendStickers !== false,
    bloqueado: !!c.leftAt || (!!o.onlyAdminsPost && !admin) || (canal && !admin) || restrito,
    lentoSegundos: grupo && !admin ? positivo(o.slowModeSeconds) : null,
  };
}

const idade = (m: Mensagem, agora: number) => agora - (lerInstante(m.createdAt)?.getTime() ?? agora);

export function podeEditar(m: Mensagem, eu: string, agora: number): boolean {
  return (
    m.senderId === eu &&
    temId(m) &&
    m.forwardedFromMessageId == null &&
    (m.type === "TEXT" || texto(m.content) !== "") &&
    idade(m, agora) <= limites.edicaoMs
  );
}

export function podeApagarTodos(m: Mensagem, eu: string, p: Permissoes, agora: number): boolean {
  return (m.senderId === eu && idade(m, agora) <= limites.edicaoMs) || (p.grupal && p.apagaDosOutros);
}

// The unread anchor, taken once when the conversation opens; none without a read mark.
export const ancoraDeNaoLidas = (c: Conversa): number | null =>
  (c.unreadCount ?? 0) > 0 && typeof c.lastReadMessageId === "number" ? c.lastReadMessageId : null;

const CINCO_MINUTOS = 300_000;

export function continua(anterior: Mensagem | null | undefined, m: Mensagem): boolean {
  if (!anterior || anterior.type === "SYSTEM" || m.type === "SYSTEM" || anterior.senderId !== m.senderId) return false;
  const a = lerInstante(anterior.createdAt);
  const b = lerInstante(m.createdAt);
  if (!a || !b) return false;
  const passou = b.getTime() - a.getTime();
  return passou >= 0 && passou < CINCO_MINUTOS && diferencaEmDias(a, b) === 0;
}

export interface Linha {
  m: Mensagem;
  dia: string | null; // the day separator's label before this row
  divisor: boolean; // "Mensagens não lidas" before this row
  inicio: boolean;
}

// The row of `m`, which follows `ant` (null for the first).
export function linha(ant: Mensagem | null, m: Mensagem, ancora: number | null, eu: string, agora: Instante = new Date()): Linha {
  const dia = !ant || diferencaEmDias(ant.createdAt, m.createdAt) !== 0 ? rotuloDoDia(m.createdAt, agora) : null;
  const divisor =
    ancora != null && temId(m) && m.senderId !== eu && m.id > ancora && (!ant || !temId(ant) || ant.id <= ancora);
  return { m, dia, divisor, inicio: dia !== null || !continua(ant, m) };
}

export function linhas(mensagens: readonly Mensagem[], ancora: number | null, eu: string, agora: Instante = new Date()): Linha[] {
  return mensagens.map((m, i) => linha(i > 0 ? mensagens[i - 1] : null, m, ancora, eu, agora));
}

// The highest server id among others' loaded messages.
function maiorDosOutros(mensagens: readonly Mensagem[], eu: string): number | null {
  let maior: number | null = null;
  for (const m of mensagens) if (temId(m) && m.senderId !== eu && (maior === null || m.id > maior)) maior = m.id;
  return maior;
}

// What reading the loaded messages marks: a read receipt and the local read position, or the position alone.
export function leitura(
  mensagens: readonly Mensagem[],
  eu: string,
  c: Conversa,
): { recibo: number | null; posicao: number } | null {
  const maior = maiorDosOutros(mensagens, eu);
  if (maior === null) return null;
  if ((c.lastReadMessageId ?? 0) < maior) return { recibo: maior, posicao: maior };
  if ((c.unreadCount ?? 0) > 0) return { recibo: null, posicao: maior };
  return null;
}

export const naoLidasCarregadas = (mensagens: readonly Mensagem[], eu: string, lastRead: number | null | undefined) =>
  mensagens.filter((m) => temId(m) && m.senderId !== eu && m.id > (lastRead ?? 0)).length;

export function lentoAte(mensagens: readonly Mensagem[], eu: string, segundos: number | null): number | null {
  if (!segundos) return null;
  let ultima: number | null = null;
  for (const m of mensagens) {
    if (m.senderId !== eu || m.type === "SYSTEM") continue;
    const t = lerInstante(m.createdAt)?.getTime();
    if (t != null && (ultima === null || t > ultima)) ultima = t;
  }
  return ultima === null ? null : ultima + segundos * 1000;
}

// The oldest loaded server id: older pages are read before it.
export const idMaisAntigo = (mensagens: readonly Mensagem[]): number | null => mensagens.find(temId)?.id ?? null;

export const precisaPrimeiraPagina = (maisNovas: readonly Mensagem[]) => !maisNovas.some(temId);

export const LIMIAR_DO_TOPO = 140;
export const LIMIAR_DO_FIM = 80;
export const noFimDaLista = (e: { scrollHeight: number; scrollTop: number; clientHeight: number }) =>
  e.scrollHeight - e.scrollTop - e.clientHeight < LIMIAR_DO_FIM;

const dataDaRestricao = new Intl.DateTimeFormat("pt-BR", { day: "2-digit", month: "2-digit", hour: "2-digit", minute: "2-digit" });

// The notice that replaces the composer, or null when the user may write.
export function avisoNoLugarDoCompositor(c: Conversa, p: Permissoes): string | null {
  if (!p.bloqueado) return null;
  if (c.leftAt) return "Você não participa mais desta conversa.";
  if (p.canal) return "Só administradores publicam neste canal.";
  const r = c.myRestriction;
  if (p.restrito && Array.isArray(r?.restrictions) && r.restrictions.includes("sendMessages")) {
    const ate = lerInstante(r.untilAt);
    return ate
      ? `Os administradores tiraram seu direito de mandar mensagens até ${dataDaRestricao.format(ate)}.`
      : "Os administradores tiraram seu direito de mandar mensagens neste grupo.";
  }
  return "Só os administradores podem mandar mensagens aqui.";
}

const primeiraPalavra = (nome: unknown) => texto(nome).trim().split(/\s+/u)[0] ?? "";

export interface Subtitulo {
  texto: string;
  tom: "digitando" | "online" | null;
}

export function subtitulo(
  c: Conversa,
  o: { digitando?: Record<string, { nome: string }>; presenca?: { online?: boolean; lastSeenAt?: string | null } | null; eu: string; agora?: Instante },
): Subtitulo {
  const grupal = c.type !== "DIRECT";
  const quem = Object.entries(o.digitando ?? {}).filter(([id]) => id !== o.eu);
  if (quem.length) {
    if (!grupal) return { texto: "digitando…", tom: "digitando" };
    const nomes = quem.map(([, d]) => primeiroNome(d.nome)).join(", ");
    return { texto: `${nomes} ${quem.length === 1 ? "está" : "estão"} digitando…`, tom: "digitando" };
  }
  if (grupal) {
    const membros: any[] = Array.isArray(c.members) ? c.members : [];
    const nomes = membros.map((m) => (m?.userId === o.eu ? "Você" : primeiraPalavra(m?.user?.name))).filter(Boolean);
    if (nomes.length) return { texto: nomes.slice(0, 8).join(", "), tom: null };
    return { texto: typeof c.memberCount === "number" ? `${c.memberCount} participantes` : "", tom: null };
  }
  if (o.presenca?.online) return { texto: "online", tom: "online" };
  return { texto: vistoPorUltimo(o.presenca?.lastSeenAt, o.agora) ?? "", tom: null };
}

export const escolhasDePrazo = [null, 3600, 86400, 604800, 2592000, 7776000] as const;
export const escolhasDeLento = [null, 10, 30, 60, 300, 900, 3600] as const;

export const rotuloDoPrazo = (v: number | null | undefined) => (v ? prazoPorExtenso(v) : "Desligadas");
export const rotuloDoLento = (v: number | null | undefined) => (v ? prazoPorExtenso(v) : "Desligado");

export function avisoDaOpcao(tipo: "temporarias" | "lento", valor: number | null): string {
  if (tipo === "temporarias") return valor ? `Temporárias ligadas: ${prazoPorExtenso(valor)}` : "Temporárias desligadas";
  return valor ? `Modo lento ligado: ${prazoPorExtenso(valor)}` : "Modo lento desligado";
}

export function textoDaRecusaDeReacao(e: unknown): string {
  const motivo = ehApiError(e) ? (e.details as any)?.reason : undefined;
  if (motivo === "TOO_MANY_REACTIONS") return "Cada pessoa pode deixar até 3 reações por mensagem.";
  if (motivo === "REACTIONS_OFF") return "As reações estão desligadas nesta conversa.";
  if (motivo === "REACTION_NOT_ALLOWED") return "Essa reação não está liberada nesta conversa.";
  return textoDoErro(e);
}

// An edit sends something only when the trimmed text changed.
export const edicaoMuda = (novo: string, atual: unknown) => novo.trim() !== texto(atual).trim();

const ordemDoPapel = (papel: unknown) => (papel === "OWNER" ? 0 : papel === "ADMIN" ? 1 : 2);

export function membrosOrdenados<T extends { role?: string; user?: { name?: string } }>(membros: readonly T[]): T[] {
  return [...membros].sort(
    (a, b) => ordemDoPapel(a.role) - ordemDoPapel(b.role) || texto(a.user?.name).localeCompare(texto(b.user?.name)),
  );
}

export const participantes = (n: unknown) => `${typeof n === "number" ? n : 0} participante${n === 1 ? "" : "s"}`;

// The business block's lines, each only when its field is present.
export function linhasDaEmpresa(b: Record<string, any>, formatarTelefone: (t: string) => string): string[] {
  const l: string[] = [];
  if (texto(b.hours)) l.push(`🕑 ${b.hours}`);
  if (texto(b.address)) {
    let e = `📍 ${b.address}`;
    if (texto(b.city)) e += ` · ${b.city}`;
    if (texto(b.state)) e += `/${b.state}`;
    l.push(e);
  }
  if (texto(b.phone)) l.push(`📞 ${formatarTelefone(b.phone)}`);
  if (texto(b.website)) l.push(`🌐 ${b.website}`);
  return l;
}
