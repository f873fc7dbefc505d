// One-line descriptions of messages: conversation rows, reply strips, notifications.
import { cortarTexto } from "./exibicao";
import type { Mensagem } from "../nativo";
import { textoDoEvento } from "./eventos";
import { textoSemSpoiler } from "./marcacao";
import { formatarDuracao, lerJson, nomeDaMidia, primeiroNome } from "./textos";

const texto = (v: unknown) => (typeof v === "string" ? v : "");
const temDuracao = (a: any) => typeof a?.durationMs === "number" && Number.isFinite(a.durationMs);
const nomeNoJson = (conteudo: unknown, campo: string) => {
  const v = lerJson(texto(conteudo));
  return v && typeof v === "object" ? texto(v[campo]) : "";
};

// Enough of a text for any preview line, read for markup (spoilers) before it is cut to what is shown.
const TEXTO_DA_PREVIA = 8000;

export function previaDaMensagem(mensagem: Mensagem | null | undefined, eu: string): string {
  const m = mensagem ?? {};
  if (m.deletedAt) return m.senderId != null && m.senderId === eu ? "Você apagou esta mensagem" : "Esta mensagem foi apagada";
  if (m.unavailable) return "Mensagem indisponível neste computador";
  if (m.viewOnce) {
    const emoji = m.type === "VIDEO" ? "🎥" : m.type === "AUDIO" ? "🎤" : "📷";
    return `${emoji} ${nomeDaMidia(m.type)} de visualização única`;
  }
  // A preview shows a line: reading markup over a whole megabyte would take seconds at every message that arrives.
  const conteudo = cortarTexto(texto(m.content), TEXTO_DA_PREVIA);
  const aparado = conteudo.trim();
  const legenda = aparado ? textoSemSpoiler(aparado) : "";
  const anexos: any[] = Array.isArray(m.attachments) ? m.attachments : [];
  const primeiro = anexos[0];

  switch (m.type) {
    case "TEXT":
      return textoSemSpoiler(conteudo).replace(/\s+/gu, " ").trim();
    case "IMAGE":
      if (legenda) return `📷 ${legenda}`;
      return anexos.length > 1 ? `📷 ${anexos.length} fotos` : "📷 Foto";
    case "VIDEO":
      if (m.meta?.gif) return "GIF";
      if (m.meta?.videoNote) return temDuracao(primeiro) ? `📹 Vídeo redondo (${formatarDuracao(primeiro.durationMs)})` : "📹 Vídeo redondo";
      if (legenda) return `🎥 ${legenda}`;
      return temDuracao(primeiro) ? `🎥 Vídeo (${formatarDuracao(primeiro.durationMs)})` : "🎥 Vídeo";
    case "AUDIO":
      return `🎤 Áudio ${formatarDuracao(temDuracao(primeiro) ? primeiro.durationMs : 0)}`;
    case "DOCUMENT":
      return `📄 ${legenda || texto(primeiro?.fileName) || "Documento"}`;
    case "LOCATION":
      if (m.live) return "📍 Localização em tempo real";
      return `📍 ${nomeNoJson(conteudo, "name") || "Localização"}`;
    case "STICKER":
      return `${texto(m.sticker?.emoji) || "🙂"} Figurinha`;
    case "CONTACT":
      return `👤 ${nomeNoJson(conteudo, "name") || "Contato"}`;
    case "POLL":
      return `📊 ${nomeNoJson(conteudo, "question") || "Enquete"}`;
    case "SYSTEM": {
      const t = textoDoEvento(conteudo, eu);
      if (t.startsWith("Chamada de vídeo")) return `🎥 ${t}`;
      if (t.startsWith("Chamada de voz")) return `📞 ${t}`;
      return t;
    }
    default:
      return "";
  }
}

export function previaNaLista(mensagem: Mensagem | null | undefined, tipoDaConversa: string | null | undefined, eu: string): string {
  if (!mensagem) return "";
  const previa = previaDaMensagem(mensagem, eu);
  if (mensagem.type === "SYSTEM" || mensagem.deletedAt || tipoDaConversa === "CHANNEL" || tipoDaConversa === "DIRECT") return previa;
  if (mensagem.senderId != null && mensagem.senderId === eu) return `Você: ${previa}`;
  return `${primeiroNome(mensagem.senderName)}: ${previa}`;
}
