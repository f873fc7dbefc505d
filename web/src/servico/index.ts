// `servico`: the service's REST API under /v1. Every member answers the JSON of the reply (nothing for an empty
// one) or fails with an ApiError.
import type { Conversa, Mensagem, Usuario } from "../nativo";
import { requisicao as r } from "./requisicao";
import type { Autenticacao } from "./sessao";

const seg = encodeURIComponent;

export const POLITICA_DE_PRIVACIDADE = "2026-10-04.2";

export interface Dispositivo {
  deviceId: string;
  deviceName: string;
  platform: string;
}
export interface InicioDoQr {
  qr: string;
  pairingId: string;
  secret: string;
  expiresAt: string;
  expiresIn: number;
}
export interface PaginaDeSync {
  conversations: Conversa[];
  messages: Mensagem[];
  removedConversationIds: string[];
  cursor?: string | null;
  hasMore?: boolean;
}
export type CampoDePrivacidade = "photo" | "groupAdd" | "calls";
export interface PedidoDeEnvio {
  purpose: "attachment" | "thumbnail";
  type: string;
  fileName: string;
  mimeType: string;
  fileSize: number;
}
export interface Conclusao {
  uploadId: string;
  width: number | null;
  height: number | null;
  durationMs: number | null;
  thumbnailUploadId?: string;
}
export type CargaDeEnvio = { conversationId: string } & Record<string, unknown>;

export const servico = {
  qr: {
    iniciar: (device: Dispositivo) => r.post<InicioDoQr>("/v1/auth/qr/start", { device }, { auth: false }),
    consultar: (pairingId: string, secret: string) =>
      r.post<{ status: string; auth?: Autenticacao }>(
        "/v1/auth/qr/poll",
        { pairingId, secret, privacyPolicyVersion: POLITICA_DE_PRIVACIDADE },
        { auth: false, timeoutMs: 10_000 },
      ),
  },
  sair: () => r.post<void>("/v1/auth/logout", {}, { timeoutMs: 6_000 }),
  eu: () => r.get<Usuario>("/v1/me"),
  usuario: (id: string) => r.get<Usuario>(`/v1/users/${seg(id)}`),
  buscarUsuarios: (q: string) => r.get<{ users: Usuario[] }>("/v1/users/search", { q, limit: 20 }),
  sync: (cursor: string | null) =>
    r.get<PaginaDeSync>("/v1/sync", { cursor, limit: 500 }, { timeoutMs: 30_000 }),
  conversas: {
    obter: (id: string) => r.get<Conversa>(`/v1/conversations/${seg(id)}`),
    direta: (userId: string) => r.post<Conversa>("/v1/conversations", { type: "DIRECT", userId }),
    ajustes: (id: string, patch: Record<string, unknown>) =>
      r.patch<Conversa>(`/v1/conversations/${seg(id)}/settings`, patch),
    lida: (id: string, lastReadMessageId: number) =>
      r.post<void>(`/v1/conversations/${seg(id)}/read`, { lastReadMessageId }, { repetivel: true }),
    mensagens: (id: string, consulta: { limit: number; beforeId?: number | null; around?: number | null }) =>
      r.get<{ messages: Mensagem[]; hasMore: boolean }>(`/v1/conversations/${seg(id)}/messages`, consulta),
    opcoes: (id: string, opcoes: { messageTtlSeconds?: number | null } | { slowModeSeconds?: number | null }) =>
      r.patch<Conversa>(`/v1/conversations/${seg(id)}/options`, opcoes),
    rascunho: (id: string, text: string, replyToMessageId: number | null = null) =>
      r.put<void>(`/v1/conversations/${seg(id)}/draft`, { text, replyToMessageId }),
    vistas: (id: string, messageIds: number[]) =>
      r.post<{ views: { messageId: number; count: number }[] }>(`/v1/channels/${seg(id)}/views`, { messageIds }),
    enviar: (carga: CargaDeEnvio) =>
      // The client message id makes a second copy the same message at the service.
      r.post<{ message: Mensagem }>(`/v1/conversations/${seg(carga.conversationId)}/messages`, carga, { repetivel: true }),
  },
  mensagens: {
    editar: (publicId: string, content: string) => r.patch<Mensagem>(`/v1/messages/${seg(publicId)}`, { content }),
    apagar: (publicId: string, scope: "everyone" | "me") => r.del<void>(`/v1/messages/${seg(publicId)}`, { scope }),
    reagir: (publicId: string, reaction: string) =>
      r.post<Mensagem | undefined>(`/v1/messages/${seg(publicId)}/reactions`, { reaction }),
    tirarReacao: (publicId: string, reaction: string) =>
      r.del<Mensagem | undefined>(`/v1/messages/${seg(publicId)}/reactions/${seg(reaction)}`),
    abrirUmaVez: (publicId: string) =>
      r.post<{ message: Mensagem; attachments: unknown[] }>(`/v1/messages/${seg(publicId)}/open`, {}),
  },
  midia: {
    presign: (pedido: PedidoDeEnvio) =>
      r.post<{ uploadUrl: string; method: string; headers: Record<string, string>; uploadId: string }>(
        "/v1/media/presign",
        pedido,
      ),
    complete: (c: Conclusao) => {
      const { thumbnailUploadId, ...resto } = c;
      const corpo = thumbnailUploadId ? { ...resto, thumbnailUploadId } : resto;
      return r.post<{ attachmentId: string }>("/v1/media/complete", corpo, { timeoutMs: 60_000 });
    },
  },
  figurinhas: () => r.get<{ packs: unknown[] }>("/v1/stickers"),
  privacidade: {
    obter: () => r.get<{ available: boolean; rules: Record<string, unknown> }>("/v1/me/privacy"),
    // The field goes in as it is: it is always one of three fixed names.
    gravar: (campo: CampoDePrivacidade, mode: string, allowUserIds: string[], denyUserIds: string[]) =>
      r.put<void>(`/v1/me/privacy/${campo}`, { mode, allowUserIds, denyUserIds }),
  },
  traducao: {
    idiomas: () => r.get<{ enabled: boolean; languages: { code: string; name: string }[] }>("/v1/translate/languages"),
    traduzir: (text: string, to: string, messageId?: number | null) =>
      r.post<{ text: string; from: string; to: string }>(
        "/v1/translate",
        messageId != null ? { text, to, messageId } : { text, to },
      ),
  },
  pastas: () => r.get<{ enabled: boolean; folders: unknown[] }>("/v1/folders"),
  buscar: (q: string) => r.get<unknown>("/v1/search", { q, limit: 20 }),
  historico: {
    pendentes: () => r.get<{ transfers: { id: string; downloadUrl: string }[] }>("/v1/history"),
    concluido: (id: string) => r.post<void>(`/v1/history/${seg(id)}/done`, {}),
    pedir: () => r.post<void>("/v1/history/request", {}),
  },
};

export { ApiError, textoDoErro } from "./erros";
export { montarUrl } from "./pedido";
export { requisicao, chamarServico } from "./requisicao";
export { origemDaApi } from "./origem";
export * from "./sessao";
