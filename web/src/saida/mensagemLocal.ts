// Pure builders of the outbox: the pending message as stored, its reply summary, its attachment entries and the
// payload the service receives.
import type { Mensagem } from "../nativo";
import type { ArquivoPreparado, ConteudoLocal, Envio, OpcoesDeEnvio } from "./tipos";

const temPrazo = (o: OpcoesDeEnvio) => typeof o.expiresInSeconds === "number" && o.expiresInSeconds !== 0;

// Only the options that are set, or null when none is.
export function opcoesLigadas(o: OpcoesDeEnvio | null | undefined): OpcoesDeEnvio | null {
  if (!o) return null;
  const r: OpcoesDeEnvio = {};
  if (temPrazo(o)) r.expiresInSeconds = o.expiresInSeconds;
  if (o.silent) r.silent = true;
  if (o.viewOnce) r.viewOnce = true;
  if (o.spoiler) r.spoiler = true;
  return Object.keys(r).length ? r : null;
}

// The summary of the replied message; a message without both a server id and a public id makes no reply.
export function resumoDaResposta(m: Mensagem | null | undefined): Record<string, unknown> | null {
  if (!m || m.id == null || m.publicId == null) return null;
  const conteudo = typeof m.content === "string" ? m.content : "";
  return {
    id: m.id,
    publicId: m.publicId,
    senderId: m.senderId,
    senderName: m.senderName ?? "",
    type: m.type,
    preview: Array.from(conteudo).slice(0, 120).join(""),
    deleted: m.deletedAt != null,
  };
}

export function anexoPendente(a: ArquivoPreparado): Record<string, unknown> {
  return {
    id: a.localId,
    type: a.type,
    fileName: a.nome,
    mimeType: a.mime,
    fileSize: a.tamanho,
    width: a.width,
    height: a.height,
    durationMs: a.durationMs,
    waveform: null,
    url: "",
    thumbnailUrl: null,
  };
}

export interface Remetente {
  id: string;
  name?: string | null;
  avatarUrl?: string | null;
}

export interface NovaMensagem {
  conversa: string;
  conteudo: ConteudoLocal;
  resposta: Mensagem | null;
  opcoes: OpcoesDeEnvio | null;
  eu: Remetente;
  clientMessageId: string;
  agora: Date;
}

// The pending message with its keys in their order; optional keys appear only when set.
export function montarMensagemLocal(n: NovaMensagem): Mensagem {
  const criada = n.agora.toISOString();
  const replyTo = resumoDaResposta(n.resposta);
  const opcoes = opcoesLigadas(n.opcoes);
  const m: Mensagem = {
    key: `${n.eu.id}:${n.clientMessageId}`,
    id: null,
    publicId: null,
    clientMessageId: n.clientMessageId,
    conversationId: n.conversa,
    senderId: n.eu.id,
    senderName: n.eu.name ?? null,
    senderAvatarUrl: n.eu.avatarUrl ?? null,
    type: n.conteudo.type,
    content: n.conteudo.content,
    replyToMessageId: replyTo ? replyTo.id : null,
    replyTo,
    forwardedFromMessageId: null,
    attachments: n.conteudo.attachments,
    reactions: [],
    createdAt: criada,
    updatedAt: criada,
    editedAt: null,
    deletedAt: null,
    isFavorite: false,
    localStatus: "PENDING",
    hidden: false,
  };
  if (opcoes?.expiresInSeconds) {
    m.expiresAt = new Date(n.agora.getTime() + opcoes.expiresInSeconds * 1000).toISOString();
  }
  if (opcoes?.silent) m.silent = true;
  if (opcoes?.spoiler) m.spoiler = true;
  if (opcoes?.viewOnce) {
    m.viewOnce = true;
    m.viewOnceOpenedBy = [];
  }
  if (opcoes) m.sendOptions = opcoes;
  if (n.conteudo.envio) m.envio = n.conteudo.envio;
  if (n.conteudo.sticker) m.sticker = n.conteudo.sticker;
  if (n.conteudo.buttonReply) m.buttonReply = n.conteudo.buttonReply;
  if (n.conteudo.meta) m.meta = n.conteudo.meta;
  return m;
}

// What the service receives for a pending message; `attachmentIds` is added by the caller after the upload.
export function cargaDeEnvio(m: Mensagem, attachmentIds?: (string | null)[]): Record<string, unknown> & { conversationId: string } {
  const carga: Record<string, unknown> & { conversationId: string } = {
    clientMessageId: m.clientMessageId,
    conversationId: m.conversationId,
    type: m.type,
    content: m.content ?? null,
    replyToMessageId: m.replyToMessageId ?? null,
  };
  const o = opcoesLigadas(m.sendOptions);
  if (o?.expiresInSeconds) carga.expiresInSeconds = o.expiresInSeconds;
  if (o?.silent) carga.silent = true;
  if (o?.viewOnce) carga.viewOnce = true;
  if (o?.spoiler) carga.spoiler = true;
  if (m.buttonReply) carga.buttonReply = m.buttonReply;
  if (m.envio) carga.attachmentIds = attachmentIds ?? (m.envio as Envio).attachmentIds;
  return carga;
}
