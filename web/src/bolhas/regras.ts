// What a bubble shows, decided from the stored message alone. Pure: the components only draw these answers.
import type { Mensagem } from "../nativo";
import { corDoNome, lerInstante, previaDaMensagem } from "../formatos";

export const reacoesRapidas = ["👍", "❤️", "😂", "😮", "😢", "🎓", "🙏", "🔥"] as const;

export type Forma = "redondo" | "gif" | null;

export interface Anexo {
  id: string;
  type?: string;
  fileName?: string | null;
  mimeType?: string | null;
  fileSize?: number | null;
  width?: number | null;
  height?: number | null;
  durationMs?: number | null;
  url?: string | null;
  thumbnailUrl?: string | null;
}

export interface AjusteDeReacoes {
  mode?: "ALL" | "SOME" | "NONE" | null;
  emojis?: string[] | null;
}

export interface Derivados {
  minha: boolean;
  apagada: boolean;
  umaVez: boolean;
  anexos: Anexo[];
  soMidia: boolean;
  forma: Forma;
  soFigurinha: boolean;
  texto: string | null;
  temId: boolean; // the message has a server id
}

const textoDe = (v: unknown) => (typeof v === "string" ? v : "");
export const temIdDoServidor = (m: Mensagem) => typeof m?.id === "number" && Number.isFinite(m.id);

export function derivar(m: Mensagem, eu: string): Derivados {
  const minha = m.senderId != null && m.senderId === eu;
  const apagada = !!m.deletedAt;
  const umaVez = !!m.viewOnce && !apagada;
  const anexos: Anexo[] = apagada || umaVez || !Array.isArray(m.attachments) ? [] : m.attachments;
  const conteudo = textoDe(m.content).trim();
  const soMidia = anexos.length > 0 && anexos.every((a) => a?.type === "IMAGE" || a?.type === "VIDEO") && !conteudo;
  const forma: Forma = apagada ? null : m.meta?.videoNote ? "redondo" : m.meta?.gif ? "gif" : null;
  const soFigurinha = m.type === "STICKER" && !apagada && !m.unavailable;
  const semTexto = apagada || umaVez || ["STICKER", "POLL", "LOCATION", "CONTACT"].includes(m.type);
  return {
    minha,
    apagada,
    umaVez,
    anexos,
    soMidia,
    forma,
    soFigurinha,
    texto: semTexto || !conteudo ? null : conteudo,
    temId: temIdDoServidor(m),
  };
}

const juntar = (...classes: (string | false | null | undefined)[]) => classes.filter(Boolean).join(" ");

export function classesDaLinha(d: Derivados, inicio: boolean, destaque: boolean): string {
  return juntar("linha", d.minha && "minha", inicio && "inicio", destaque && "destaque");
}

export function classesDaBolha(m: Mensagem, d: Derivados): string {
  return juntar(
    "bolha",
    d.apagada && "apagada",
    (d.soMidia || d.forma) && "so-midia",
    d.soFigurinha && "so-figurinha",
    m.localStatus === "FAILED" && "falhou",
  );
}

// The sender's name heads others' group starts in groups (not channels); a deleted message draws none.
export function nomeDoRemetente(
  m: Mensagem,
  d: Derivados,
  { grupo, canal, inicio }: { grupo: boolean; canal: boolean; inicio: boolean },
): { nome: string; cor: string } | null {
  if (!grupo || canal || d.minha || !inicio || d.apagada) return null;
  return { nome: textoDe(m.senderName) || "Alguém", cor: corDoNome(m.senderId) };
}

export const mostraEncaminhada = (m: Mensagem, d: Derivados) =>
  m.forwardedFromMessageId != null && !d.apagada && !m.meta?.forwardedHidden;

export interface Faixa {
  titulo: string;
  texto: string;
  citacao: boolean; // a quote may take up to three lines
  cor: string;
  alvo: number | null; // the replied message's id, when the strip is a link to it
}

const entreAspas = (t: string) => `“${t}”`;

// The reply strip: a reply in this conversation (clickable), else a reply from another conversation.
export function faixaDaResposta(m: Mensagem, d: Derivados, eu: string): Faixa | null {
  if (d.apagada) return null;
  const citacao = textoDe(m.meta?.quote?.text);
  const r = m.replyTo;
  if (r && typeof r === "object") {
    return {
      titulo: r.senderId != null && r.senderId === eu ? "Você" : textoDe(r.senderName) || "Alguém",
      texto: citacao ? entreAspas(citacao) : r.deleted ? "Mensagem apagada" : textoDe(r.preview) || "Mídia",
      citacao: !!citacao,
      cor: d.minha ? "#ffffff" : corDoNome(r.senderId),
      alvo: typeof r.id === "number" ? r.id : null,
    };
  }
  const de = m.meta?.replyFrom;
  if (de && typeof de === "object") {
    const nome = de.senderId != null && de.senderId === eu ? "Você" : textoDe(de.senderName) || "Alguém";
    const conversa = textoDe(de.conversationTitle);
    return {
      titulo: conversa ? `${nome} · ${conversa}` : nome,
      texto: citacao ? entreAspas(citacao) : textoDe(de.preview) || "Mídia",
      citacao: !!citacao,
      cor: d.minha ? "#ffffff" : corDoNome(de.senderId),
      alvo: null,
    };
  }
  return null;
}

export type Corpo =
  | { tipo: "apagada"; texto: string }
  | { tipo: "indisponivel" }
  | { tipo: "enquete" }
  | { tipo: "local" }
  | { tipo: "contato"; texto: string }
  | { tipo: "texto"; texto: string }
  | null;

export function corpoDaBolha(m: Mensagem, d: Derivados, eu: string): Corpo {
  if (d.apagada) return { tipo: "apagada", texto: d.minha ? "Você apagou esta mensagem" : "Esta mensagem foi apagada" };
  if (m.unavailable) return { tipo: "indisponivel" };
  if (m.type === "POLL") return { tipo: "enquete" };
  if (m.type === "LOCATION") return { tipo: "local" };
  if (m.type === "CONTACT") return { tipo: "contato", texto: previaDaMensagem(m, eu) };
  if (d.texto) return { tipo: "texto", texto: d.texto };
  return null;
}

// System lines: a call gets an icon before its text.
export function iconeDoSistema(texto: string): "alerta" | "info" | null {
  if (!texto.startsWith("Chamada")) return null;
  return texto.includes("perdida") ? "alerta" : "info";
}

export function listaRapida(ajuste: AjusteDeReacoes | null | undefined): string[] {
  const modo = ajuste?.mode ?? "ALL";
  if (modo === "NONE") return [];
  if (modo === "SOME") return Array.isArray(ajuste?.emojis) ? [...ajuste!.emojis!] : [];
  return [...reacoesRapidas];
}

export const temMaisEmojis = (ajuste: AjusteDeReacoes | null | undefined) => (ajuste?.mode ?? "ALL") === "ALL";

export type NomeDaAcao = "responder" | "copiar" | "editar" | "apagarTodos" | "apagarMim" | "tentar" | "descartar";

export type BotaoDaBarra =
  | { tipo: "reagir" }
  | { tipo: "acao"; acao: NomeDaAcao; rotulo: string; icone: string }
  | { tipo: "traduzir"; rotulo: string };

// The hover bar of a message: nothing for deleted messages and for messages not yet on the server.
export function botoesDaBarra(
  d: Derivados,
  o: {
    podeEditar: boolean;
    podeApagarTodos: boolean;
    reacoes: AjusteDeReacoes | null | undefined;
    traducaoLigada: boolean;
    traduzivel: boolean;
    traducaoAberta: boolean;
  },
): BotaoDaBarra[] {
  if (d.apagada || !d.temId) return [];
  const b: BotaoDaBarra[] = [];
  if (listaRapida(o.reacoes).length) b.push({ tipo: "reagir" });
  b.push({ tipo: "acao", acao: "responder", rotulo: "Responder", icone: "responder" });
  if (o.traducaoLigada && o.traduzivel) b.push({ tipo: "traduzir", rotulo: o.traducaoAberta ? "Ver original" : "Traduzir" });
  if (d.texto) b.push({ tipo: "acao", acao: "copiar", rotulo: "Copiar", icone: "copiar" });
  if (o.podeEditar) b.push({ tipo: "acao", acao: "editar", rotulo: "Editar", icone: "editar" });
  b.push(
    o.podeApagarTodos
      ? { tipo: "acao", acao: "apagarTodos", rotulo: "Apagar para todos", icone: "lixo" }
      : { tipo: "acao", acao: "apagarMim", rotulo: "Apagar para mim", icone: "lixo" },
  );
  return b;
}

export type ItemDaMeta =
  | { tipo: "assinatura"; texto: string }
  | { tipo: "vistas"; total: number }
  | { tipo: "temporaria" }
  | { tipo: "semSom" }
  | { tipo: "automatica"; dica: string }
  | { tipo: "editada" };

// What the spacer at the end of a text reserves for the meta line: the line's texts, in order and joined by
// blanks (drawn by the stylesheet in the meta line's font, never as text of the bubble), and the pixels of its icons
// and of the gaps between its pieces. The signature counts at most as far as the meta line draws it.
export function reservaDaMeta(itens: ItemDaMeta[], hora: string, comMarcas: boolean): { texto: string; extra: number } {
  const textos: string[] = [];
  let icones = 0;
  for (const i of itens) {
    if (i.tipo === "assinatura") textos.push(i.texto.length > 24 ? i.texto.slice(0, 24) : i.texto);
    else if (i.tipo === "vistas") {
      textos.push(String(i.total));
      icones += 15;
    } else if (i.tipo === "temporaria" || i.tipo === "semSom") icones += 12;
    else if (i.tipo === "automatica") textos.push("automática");
    else textos.push("editada");
  }
  textos.push(hora);
  if (comMarcas) icones += 16;
  const pecas = itens.length + 1 + (comMarcas ? 1 : 0);
  return { texto: textos.join(" "), extra: icones + 4 * (pecas - 1) };
}

export function itensDaMeta(m: Mensagem, d: Derivados, { canal, vistas }: { canal: boolean; vistas?: number | null }): ItemDaMeta[] {
  if (d.apagada) return [];
  const itens: ItemDaMeta[] = [];
  if (canal) {
    if (textoDe(m.authorSignature)) itens.push({ tipo: "assinatura", texto: m.authorSignature });
    const total = typeof vistas === "number" ? vistas : typeof m.views === "number" ? m.views : null;
    if (total != null) itens.push({ tipo: "vistas", total });
  }
  if (m.expiresAt) itens.push({ tipo: "temporaria" });
  if (m.silent) itens.push({ tipo: "semSom" });
  if (m.meta?.template) itens.push({ tipo: "automatica", dica: `Mensagem automática (${textoDe(m.meta.template.name)})` });
  if (m.editedAt) itens.push({ tipo: "editada" });
  return itens;
}

export interface BotaoDeNegocio {
  id: string;
  title: string;
}

// Business buttons: the first three; they answer only on others' messages that are on the server.
export function botoesDeNegocio(
  m: Mensagem,
  d: Derivados,
  temResposta: boolean,
): { botoes: BotaoDeNegocio[]; desligados: boolean } | null {
  const lista = m.meta?.buttons;
  if (d.apagada || !Array.isArray(lista) || !lista.length) return null;
  return { botoes: lista.slice(0, 3), desligados: d.minha || !d.temId || !temResposta };
}

export interface Reacao {
  emoji: string;
  rotulo: string; // the emoji, and the count when above 1
  minha: boolean;
}

export function reacoesDaLinha(m: Mensagem, d: Derivados, eu: string): Reacao[] {
  if (d.apagada || !Array.isArray(m.reactions)) return [];
  return m.reactions.map((r: any) => ({
    emoji: textoDe(r?.reaction),
    rotulo: typeof r?.count === "number" && r.count > 1 ? `${r.reaction} ${r.count}` : textoDe(r?.reaction),
    minha: Array.isArray(r?.userIds) && r.userIds.includes(eu),
  }));
}

// Whether the user already left this emoji on the message (a second click takes it away).
export const jaReagiu = (m: Mensagem, emoji: string, eu: string) =>
  Array.isArray(m.reactions) &&
  m.reactions.some((r: any) => r?.reaction === emoji && Array.isArray(r.userIds) && r.userIds.includes(eu));

const lerObjeto = (texto: unknown): Record<string, any> | null => {
  if (typeof texto !== "string") return null;
  try {
    const v = JSON.parse(texto);
    return v && typeof v === "object" && !Array.isArray(v) ? v : null;
  } catch {
    return null;
  }
};

export interface LinhaDaEnquete {
  id: string;
  texto: string;
  votos: number;
  largura: number; // percent of the bar
  minha: boolean;
}

export function enquete(m: Mensagem, eu: string): { pergunta: string; opcoes: LinhaDaEnquete[] } | null {
  const c = lerObjeto(m.content);
  if (!c) return null;
  const votos: any[] = Array.isArray(m.poll?.votes) ? m.poll.votes : [];
  const votantes = typeof m.poll?.voters === "number" ? m.poll.voters : 0;
  const opcoes: any[] = Array.isArray(c.options) ? c.options : [];
  return {
    pergunta: textoDe(c.question),
    opcoes: opcoes.map((o) => {
      const v = votos.find((x) => x?.optionId === o?.id);
      const n = typeof v?.count === "number" ? v.count : 0;
      return {
        id: String(o?.id ?? ""),
        texto: textoDe(o?.text),
        votos: n,
        largura: Math.round((n / Math.max(1, votantes)) * 100),
        minha: Array.isArray(v?.userIds) && v.userIds.includes(eu),
      };
    }),
  };
}

const numero = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export interface Lugar {
  aoVivo: boolean; // a live location (active or ended)
  ativo: boolean;
  titulo: string;
  linha: string;
  latitude: number | null;
  longitude: number | null;
  ate: number | null; // epoch ms of `until` while active
}

// A location message: the live state announced by the service wins over the message's own.
export function lugar(
  m: Mensagem,
  aoVivo: { latitude?: number; longitude?: number; until?: string | null; stoppedAt?: string | null } | null | undefined,
  agora: number,
  horaCurta: (d: unknown) => string,
): Lugar {
  const vivo = aoVivo ?? (m.live && typeof m.live === "object" ? m.live : null);
  const c = lerObjeto(m.content);
  const fixo = c && numero(c.latitude) && numero(c.longitude) ? c : null;
  const lat = vivo && numero(vivo.latitude) ? vivo.latitude : fixo ? fixo.latitude : null;
  const lng = vivo && numero(vivo.longitude) ? vivo.longitude : fixo ? fixo.longitude : null;
  if (vivo) {
    const ate = lerInstante(vivo.until ?? null)?.getTime() ?? null;
    const ativo = !vivo.stoppedAt && ate != null && ate > agora;
    return {
      aoVivo: true,
      ativo,
      titulo: "Localização em tempo real",
      linha: ativo ? `Ao vivo até ${horaCurta(vivo.until)}` : "Encerrada",
      latitude: lat,
      longitude: lng,
      ate: ativo ? ate : null,
    };
  }
  return {
    aoVivo: false,
    ativo: false,
    titulo: textoDe(fixo?.name) || "Localização",
    linha: textoDe(fixo?.address) || "Abrir no mapa",
    latitude: lat,
    longitude: lng,
    ate: null,
  };
}

export const ESPERA_MAXIMA_MS = 2_147_000_000;

// When a live location should be drawn again so that it turns to ended by itself.
export const esperaDoFim = (ate: number, agora: number) => Math.min(Math.max(0, ate + 500 - agora), ESPERA_MAXIMA_MS);

export function enderecoNoMapa(base: string, latitude: number | null, longitude: number | null): string | null {
  if (latitude == null || longitude == null) return null;
  return `${base.replace(/\/+$/, "")}/maps?q=${encodeURIComponent(`${latitude},${longitude}`)}`;
}

// Classes of one rich-text segment.
export function classesDoTrecho(estilo: { bold?: boolean; italic?: boolean; strike?: boolean; mono?: boolean; code?: boolean }): string {
  return juntar(estilo.bold && "b", estilo.italic && "i", estilo.strike && "s", estilo.mono && "m", estilo.code && "code");
}

export interface FigurinhaDesenhada {
  url: string;
  emoji: string;
  animated: boolean;
}

// The sticker of a sticker message: its own record, else the catalogue's by the ids in its JSON content.
export function figurinhaDaMensagem(
  m: Mensagem,
  pacotes: readonly { id?: string; stickers?: readonly any[] }[],
): FigurinhaDesenhada | null {
  const propria = m.sticker;
  if (propria && typeof propria === "object" && textoDe(propria.url)) {
    return { url: propria.url, emoji: textoDe(propria.emoji), animated: !!propria.animated };
  }
  const c = lerObjeto(m.content);
  if (!c) return null;
  for (const p of pacotes) {
    const f = p?.stickers?.find((s) => s?.packId === c.packId && s?.stickerId === c.stickerId);
    if (f && textoDe(f.url)) return { url: f.url, emoji: textoDe(f.emoji), animated: !!f.animated };
  }
  return null;
}
