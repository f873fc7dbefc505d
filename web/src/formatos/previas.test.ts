import { describe, expect, it } from "vitest";
import { previaDaMensagem, previaNaLista } from "./previas";
import { textoDaChamada, textoDoEvento } from "./eventos";
import { estadoDeEntrega } from "./entrega";

const EU = "u-eu";
const ev = (o: Record<string, unknown>) => JSON.stringify(o);

describe("previaDaMensagem", () => {
  it.each<[string, Record<string, any>, string]>([
    ["deleted, own", { type: "TEXT", content: "x", deletedAt: "t", senderId: EU }, "Você apagou esta mensagem"],
    ["deleted, other", { type: "TEXT", content: "x", deletedAt: "t", senderId: "o" }, "Esta mensagem foi apagada"],
    ["unavailable", { type: "TEXT", unavailable: true }, "Mensagem indisponível neste computador"],
    ["view once video", { type: "VIDEO", viewOnce: true }, "🎥 Vídeo de visualização única"],
    ["view once image", { type: "IMAGE", viewOnce: true }, "📷 Foto de visualização única"],
    ["text with spoiler and spaces", { type: "TEXT", content: "  oi\n\n||segredo||  *fim* " }, "oi ▒▒▒▒▒ fim"],
    ["image caption", { type: "IMAGE", content: " olha  isso " }, "📷 olha  isso"],
    ["images", { type: "IMAGE", content: " ", attachments: [{}, {}, {}] }, "📷 3 fotos"],
    ["image", { type: "IMAGE", attachments: [{}] }, "📷 Foto"],
    ["gif", { type: "VIDEO", meta: { gif: true }, content: "x" }, "GIF"],
    ["video note", { type: "VIDEO", meta: { videoNote: true }, attachments: [{ durationMs: 7000 }] }, "📹 Vídeo redondo (0:07)"],
    ["video note, no duration", { type: "VIDEO", meta: { videoNote: true } }, "📹 Vídeo redondo"],
    ["video caption", { type: "VIDEO", content: "férias", attachments: [{ durationMs: 7000 }] }, "🎥 férias"],
    ["video", { type: "VIDEO", attachments: [{ durationMs: 65_000 }] }, "🎥 Vídeo (1:05)"],
    ["video, no duration", { type: "VIDEO" }, "🎥 Vídeo"],
    ["audio", { type: "AUDIO", attachments: [{ durationMs: 3000 }] }, "🎤 Áudio 0:03"],
    ["audio, no duration", { type: "AUDIO" }, "🎤 Áudio 0:00"],
    ["document caption", { type: "DOCUMENT", content: "contrato", attachments: [{ fileName: "a.pdf" }] }, "📄 contrato"],
    ["document name", { type: "DOCUMENT", attachments: [{ fileName: "a.pdf" }] }, "📄 a.pdf"],
    ["document", { type: "DOCUMENT" }, "📄 Documento"],
    ["live location", { type: "LOCATION", live: { latitude: 1 } }, "📍 Localização em tempo real"],
    ["location", { type: "LOCATION", content: ev({ name: "Praça" }) }, "📍 Praça"],
    ["location, not json", { type: "LOCATION", content: "lat,lng" }, "📍 Localização"],
    ["sticker", { type: "STICKER", sticker: { emoji: "😺" } }, "😺 Figurinha"],
    ["sticker, no emoji", { type: "STICKER" }, "🙂 Figurinha"],
    ["contact", { type: "CONTACT", content: ev({ name: "Bia" }) }, "👤 Bia"],
    ["contact, bad", { type: "CONTACT", content: "{" }, "👤 Contato"],
    ["poll", { type: "POLL", content: ev({ question: "Pizza?" }) }, "📊 Pizza?"],
    ["poll, bad", { type: "POLL" }, "📊 Enquete"],
    ["system", { type: "SYSTEM", content: ev({ event: "MEMBER_LEFT", actorName: "Caio" }) }, "Caio saiu do grupo"],
    ["video call", { type: "SYSTEM", content: ev({ event: "CALL", value: ev({ type: "VIDEO", reason: "DECLINED" }) }) }, "🎥 Chamada de vídeo recusada"],
    ["voice call", { type: "SYSTEM", content: ev({ event: "CALL", value: ev({ reason: "FAILED" }) }) }, "📞 Chamada de voz interrompida"],
    ["unknown type", { type: "NOVO", content: "x" }, ""],
  ])("%s", (_nome, m, esperado) => expect(previaDaMensagem(m, EU)).toBe(esperado));
});

describe("previaNaLista", () => {
  const texto = (senderId: string, extra: Record<string, unknown> = {}) =>
    ({ type: "TEXT", content: "oi", senderId, senderName: "Pedro Alves", ...extra });
  it.each<[string, any, string, string]>([
    ["no message", null, "GROUP", ""],
    ["direct, other", texto("o"), "DIRECT", "oi"],
    ["direct, own", texto(EU), "DIRECT", "oi"],
    ["group, own", texto(EU), "GROUP", "Você: oi"],
    ["group, other", texto("o"), "GROUP", "Pedro: oi"],
    ["group, nameless", texto("o", { senderName: "" }), "GROUP", "Alguém: oi"],
    ["channel", texto("o"), "CHANNEL", "oi"],
    ["group, deleted", texto("o", { deletedAt: "t" }), "GROUP", "Esta mensagem foi apagada"],
    ["group, system", { type: "SYSTEM", content: "x", senderId: "o" }, "GROUP", "Atualização do grupo"],
  ])("%s", (_n, m, tipo, esperado) => expect(previaNaLista(m, tipo, EU)).toBe(esperado));
});

describe("textoDoEvento", () => {
  const base = { actorId: "a1", actorName: "Ana" };
  it.each<[string, string | null, string]>([
    ["not json", "grupo mudou", "Atualização do grupo"],
    ["no event", ev({ x: 1 }), "Atualização do grupo"],
    ["array", "[1]", "Atualização do grupo"],
    ["unknown event", ev({ event: "X", ...base }), "Atualização do grupo"],
    ["created with title", ev({ event: "GROUP_CREATED", ...base, value: "Turma" }), 'Ana criou o grupo "Turma"'],
    ["created by me", ev({ event: "GROUP_CREATED", actorId: EU, actorName: "Eu" }), "Você criou o grupo"],
    ["nameless actor", ev({ event: "GROUP_CREATED" }), "Alguém criou o grupo"],
    ["channel", ev({ event: "CHANNEL_CREATED", value: "Avisos" }), 'Canal "Avisos" criado'],
    ["channel untitled", ev({ event: "CHANNEL_CREATED" }), "Canal criado"],
    ["topic", ev({ event: "TOPIC_CREATED", ...base, value: ev({ title: "Provas" }) }), 'Ana criou o tópico "Provas"'],
    ["topic, bad", ev({ event: "TOPIC_CREATED", ...base, value: "x" }), "Ana criou um tópico"],
    ["added Pedro and me", ev({ event: "MEMBER_ADDED", ...base, targetIds: ["p", EU], targetNames: ["Pedro", "Eu"] }), "Ana adicionou Pedro e você"],
    ["added nobody", ev({ event: "MEMBER_ADDED", ...base }), "Ana adicionou novos membros"],
    ["removed nobody", ev({ event: "MEMBER_REMOVED", ...base }), "Ana removeu um membro"],
    ["left", ev({ event: "MEMBER_LEFT", ...base }), "Ana saiu do grupo"],
    ["joined", ev({ event: "MEMBER_JOINED", ...base }), "Ana entrou no grupo pelo convite"],
    ["title", ev({ event: "TITLE_CHANGED", ...base, value: "Nova" }), 'Ana mudou o nome do grupo para "Nova"'],
    ["title none", ev({ event: "TITLE_CHANGED", ...base }), "Ana mudou o nome do grupo"],
    ["avatar", ev({ event: "AVATAR_CHANGED", ...base, value: "u" }), "Ana mudou a foto do grupo"],
    ["avatar removed", ev({ event: "AVATAR_CHANGED", ...base }), "Ana removeu a foto do grupo"],
    ["description", ev({ event: "DESCRIPTION_CHANGED", ...base }), "Ana mudou a descrição do grupo"],
    ["promoted me", ev({ event: "ADMIN_PROMOTED", ...base, targetIds: [EU], targetNames: ["Eu"] }), "Ana tornou você admin"],
    ["promoted two", ev({ event: "ADMIN_PROMOTED", ...base, targetIds: [EU, "b"], targetNames: ["Eu", "Bia"] }), "Ana tornou você e Bia admin"],
    ["promoted none", ev({ event: "ADMIN_PROMOTED", ...base }), "Ana tornou um membro admin"],
    ["demoted me", ev({ event: "ADMIN_DEMOTED", ...base, targetIds: [EU], targetNames: ["Eu"] }), "Ana removeu você dos admins"],
    ["demoted Bia", ev({ event: "ADMIN_DEMOTED", ...base, targetIds: ["b"], targetNames: ["Bia"] }), "Ana removeu Bia dos admins"],
    ["ttl on", ev({ event: "TTL_CHANGED", ...base, value: 86400 }), "Ana ligou as mensagens temporárias. As novas somem depois de 24 horas."],
    ["ttl text", ev({ event: "TTL_CHANGED", ...base, value: "604800" }), "Ana ligou as mensagens temporárias. As novas somem depois de 7 dias."],
    ["ttl off", ev({ event: "TTL_CHANGED", ...base, value: 0 }), "Ana desligou as mensagens temporárias"],
    ["ttl junk", ev({ event: "TTL_CHANGED", ...base, value: "muito" }), "Ana desligou as mensagens temporárias"],
    ["only admins post", ev({ event: "SETTINGS_CHANGED", ...base, value: "onlyAdminsPost:true" }), "Ana deixou só os admins mandarem mensagens"],
    ["all post", ev({ event: "SETTINGS_CHANGED", ...base, value: "onlyAdminsPost:false" }), "Ana liberou todos para mandar mensagens"],
    ["only admins edit", ev({ event: "SETTINGS_CHANGED", ...base, value: "onlyAdminsEdit:true" }), "Ana deixou só os admins editarem o grupo"],
    ["all edit", ev({ event: "SETTINGS_CHANGED", ...base, value: "onlyAdminsEdit:TRUE" }), "Ana liberou todos para editar o grupo"],
    ["forum on", ev({ event: "SETTINGS_CHANGED", ...base, value: "forum:true" }), "Ana ligou os tópicos do grupo"],
    ["forum off", ev({ event: "SETTINGS_CHANGED", ...base, value: "forum" }), "Ana desligou os tópicos do grupo"],
    ["permissions", ev({ event: "SETTINGS_CHANGED", ...base, value: "permissions:x" }), "Ana mudou o que os participantes podem fazer"],
    ["slow mode", ev({ event: "SETTINGS_CHANGED", ...base, value: "slowModeSeconds:30" }), "Ana ligou o modo lento: uma mensagem a cada 30 segundos"],
    ["slow mode off", ev({ event: "SETTINGS_CHANGED", ...base, value: "slowModeSeconds:0" }), "Ana desligou o modo lento"],
    ["other setting", ev({ event: "SETTINGS_CHANGED", ...base, value: "cor:azul" }), "Ana mudou as configurações do grupo"],
    ["pinned", ev({ event: "MESSAGE_PINNED", ...base, value: ev({ preview: "reunião às 9" }) }), 'Ana fixou uma mensagem: "reunião às 9"'],
    ["pinned, none", ev({ event: "MESSAGE_PINNED", ...base }), "Ana fixou uma mensagem"],
  ])("%s", (_n, conteudo, esperado) => expect(textoDoEvento(conteudo, EU)).toBe(esperado));
});

describe("textoDaChamada", () => {
  const chamada = (value: Record<string, unknown>, actorId = "o") => ({ event: "CALL", actorId, value: ev(value) });
  it.each<[string, Record<string, unknown>, string]>([
    ["completed", chamada({ type: "VIDEO", reason: "COMPLETED", durationSeconds: 125 }), "Chamada de vídeo · 2:05"],
    ["completed, no duration", chamada({ reason: "COMPLETED" }), "Chamada de voz"],
    ["missed, own", chamada({ reason: "MISSED" }, EU), "Chamada de voz não atendida"],
    ["missed", chamada({ reason: "MISSED" }), "Chamada de voz perdida"],
    ["declined", chamada({ reason: "DECLINED" }), "Chamada de voz recusada"],
    ["cancelled, own", chamada({ reason: "CANCELLED" }, EU), "Chamada de voz cancelada"],
    ["cancelled", chamada({ type: "VIDEO", reason: "CANCELLED" }), "Chamada de vídeo perdida"],
    ["failed", chamada({ reason: "FAILED" }), "Chamada de voz interrompida"],
    ["unknown", chamada({ reason: "X" }), "Chamada de voz"],
    ["value not json", { event: "CALL", value: "??" }, "Chamada de voz"],
  ])("%s", (_n, e, esperado) => expect(textoDaChamada(e, EU)).toBe(esperado));
});

describe("estadoDeEntrega", () => {
  it.each<[string, Record<string, any>, Record<string, any>, string]>([
    ["failed", { id: 5, localStatus: "FAILED" }, { readUpToId: 10 }, "FAILED"],
    ["sending", { localStatus: "SENDING" }, {}, "SENDING"],
    ["pending whatever the marks", { localStatus: "PENDING" }, { readUpToId: 99 }, "PENDING"],
    ["no server id", { id: null, localStatus: null }, { readUpToId: 99 }, "PENDING"],
    ["read at the mark", { id: 10 }, { readUpToId: 10, deliveredUpToId: 10 }, "READ"],
    ["delivered", { id: 11 }, { readUpToId: 10, deliveredUpToId: 12 }, "DELIVERED"],
    ["sent", { id: 13 }, { readUpToId: 10, deliveredUpToId: 12 }, "SENT"],
    ["sent without marks", { id: 13 }, { readUpToId: null }, "SENT"],
  ])("%s", (_n, m, marcas, esperado) => expect(estadoDeEntrega(m, marcas)).toBe(esperado));
});
