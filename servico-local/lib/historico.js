// History packages as the phone uploads them: "QRH1" ‖ 24-byte nonce ‖ XChaCha20-Poly1305(gzip(JSON)) ‖ tag,
// sealed with the 32-byte key the pairing QR carried (43 characters of unpadded URL-safe base64).
import { randomBytes } from "node:crypto";
import { gzipSync } from "node:zlib";
import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";
import { historicoDaSemente } from "./semente.js";

const MAGICA = Buffer.from("QRH1", "ascii");

export function chaveDoTexto(texto) {
  if (typeof texto !== "string" || !/^[A-Za-z0-9_-]{43}$/.test(texto.trim())) {
    throw new Error("chave do histórico inválida");
  }
  const chave = Buffer.from(texto.trim(), "base64url");
  if (chave.length !== 32) throw new Error("chave do histórico inválida");
  return chave;
}

export function selarHistorico(documento, textoDaChave) {
  const chave = chaveDoTexto(textoDaChave);
  const nonce = randomBytes(24);
  const claro = gzipSync(Buffer.from(JSON.stringify(documento), "utf8"));
  const selado = xchacha20poly1305(new Uint8Array(chave), new Uint8Array(nonce)).encrypt(new Uint8Array(claro));
  return Buffer.concat([MAGICA, nonce, Buffer.from(selado)]); // `selado` ends with the 16-byte tag
}

export function abrirHistorico(pacote, textoDaChave) {
  if (pacote.length < 44 || !pacote.subarray(0, 4).equals(MAGICA)) throw new Error("pacote inválido");
  const chave = chaveDoTexto(textoDaChave);
  const claro = xchacha20poly1305(new Uint8Array(chave), new Uint8Array(pacote.subarray(4, 28)))
    .decrypt(new Uint8Array(pacote.subarray(28)));
  return claro;
}

// The store key of a message (sender ":" client id, else "p:" public id) and its stored form for the package.
export function chaveDaMensagem(m) {
  return m.clientMessageId ? `${m.senderId ?? ""}:${m.clientMessageId}` : `p:${m.publicId ?? ""}`;
}
export function mensagemParaPacote(m) {
  const { sender, ...resto } = m;
  return {
    ...resto, key: chaveDaMensagem(m), senderName: sender?.name ?? null, senderAvatarUrl: sender?.avatarUrl ?? null,
    localAttachments: [], localStatus: null, hidden: false, isFavorite: false,
  };
}

// A package of what the phone holds from before the pairing: by default the seed's older messages of the user's
// conversations, with the users and those conversations.
export function documentoDoHistorico(d, userId, c = {}) {
  const conversas = [...d.conversas.values()].filter((x) => x.membros.has(userId));
  const minhas = new Set(conversas.map((x) => x.id));
  const mensagens = c.mensagens ?? historicoDaSemente
    .map(([conversationId, autor, dia, hora, content], i) => ({ id: 101 + i, conversationId, autor, dia, hora, content }))
    .filter((m) => minhas.has(m.conversationId))
    .map(({ id, conversationId, autor, dia, hora, content }) => {
      const createdAt = new Date(`2026-11-${String(dia).padStart(2, "0")}T${hora}:00-03:00`).toISOString();
      return mensagemParaPacote({
        id, publicId: `pub-hist-${id}`, clientMessageId: null, conversationId, senderId: autor,
        sender: { name: d.usuarios.get(autor)?.name ?? "", avatarUrl: null }, type: "TEXT", content,
        replyToMessageId: null, replyTo: null, forwardedFromMessageId: null, createdAt,
        editedAt: null, deletedAt: null, updatedAt: null, attachments: [], reactions: [],
      });
    });
  return {
    v: 1, app: "quorla", userId, messages: mensagens,
    users: c.usuarios ?? [...d.usuarios.values()].map((u) => ({ id: u.id, name: u.name, username: u.username })),
    conversations: c.conversas ?? conversas.map((x) => d.vistaDaConversa(x, userId)),
  };
}
