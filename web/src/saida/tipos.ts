// Records of the outbox: send options, files taken into the media cache, and the upload progress of a message.
import type { Mensagem } from "../nativo";

export type TipoDoAnexo = "IMAGE" | "VIDEO" | "DOCUMENT";

export interface OpcoesDeEnvio {
  expiresInSeconds?: number;
  silent?: boolean;
  viewOnce?: boolean;
  spoiler?: boolean;
}

// One file taken into the media cache for sending; `localId` is its media id until adoption.
export interface ArquivoPreparado {
  localId: string;
  type: TipoDoAnexo;
  nome: string;
  mime: string;
  tamanho: number;
  width: number | null;
  height: number | null;
  durationMs: number | null;
  miniatura: number; // byte size of the stored video thumbnail; 0 when none
}

// The files of a message being sent; an entry of `attachmentIds` stays null until that file is uploaded.
export interface Envio {
  arquivos: ArquivoPreparado[];
  attachmentIds: (string | null)[];
}

export interface Figurinha {
  packId: string;
  stickerId: string;
  url: string;
  emoji: string;
  animated: boolean;
}

export interface Botao {
  id: string;
  title: string;
}

// What a pending message carries besides the common keys.
export interface ConteudoLocal {
  type: "TEXT" | "STICKER" | TipoDoAnexo;
  content: string | null;
  attachments: Record<string, unknown>[];
  envio?: Envio;
  sticker?: Figurinha;
  buttonReply?: { messageId: number; buttonId: string };
  meta?: { buttonReply: { messageId: number; buttonId: string; title: string } };
}

export type MensagemLocal = Mensagem;
