// The composer's pure rules: limits, the slow-mode countdown text, the expiry choices, the emoji palette and the
// heading of the reply or edit strip.
import { limites } from "../estado/limites";
import type { Mensagem } from "../nativo";

export const prazosDeEnvio = [30, 300, 3600, 28800, 86400, 604800] as const;

export const paletaDeEmojis = [
  "😀", "😂", "🥹", "😍", "🥰", "😘", "😎", "🤩", "🥳", "😅", "😉", "🙂", "🤔", "🙄", "😴", "😢",
  "😭", "😡", "🤯", "😱", "🤗", "🤝", "👏", "🙌", "👍", "👎", "👌", "✌️", "🙏", "💪", "👀", "🔥",
  "✨", "🎉", "🎓", "🎊", "❤️", "🧡", "💛", "💚", "💙", "💜", "🖤", "💯", "✅", "❌", "⭐", "☕",
  "🍕", "🍻", "⚽", "🏆", "📸", "🎵", "📚", "✈️", "🚗", "🏖️", "🌞", "🌙", "🌧️", "🎂", "🎁", "📍",
] as const;

// h:mm:ss from one hour on, else m:ss.
export function tempoDoModoLento(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  const dois = (n: number) => String(n).padStart(2, "0");
  if (s >= 3600) return `${Math.floor(s / 3600)}:${dois(Math.floor((s % 3600) / 60))}:${dois(s % 60)}`;
  return `${Math.floor(s / 60)}:${dois(s % 60)}`;
}

// The text as typed is over the limit: the composer shows how far and disables its send buttons.
export const emExcesso = (texto: string) => texto.length > limites.mensagem;
export const contagem = (texto: string) => limites.mensagem - texto.length;
// What Enter, the send button and the send options may send: the trimmed text, when not blank and not too long.
export const podeEnviar = (texto: string) => {
  const t = texto.trim();
  return t.length > 0 && t.length <= limites.mensagem;
};

// Time left of a group's slow mode; never while editing.
export function restanteDoModoLento(fim: number | null | undefined, agora: number, editando: boolean): number {
  if (fim == null || editando) return 0;
  return Math.max(0, fim - agora);
}

export function tituloDoContexto(editando: Mensagem | null, resposta: Mensagem | null, eu: string): string {
  if (editando) return "Editando mensagem";
  if (!resposta) return "";
  if (resposta.senderId === eu) return "Respondendo a você";
  return "Respondendo a " + (resposta.senderName || "mensagem");
}

// Whether `depois` is `antes` with text put in at one place and nothing taken out: the text area can then only
// have grown, and its height need not be let go to be measured again.
export function soAcrescentou(antes: string, depois: string): boolean {
  if (depois.length < antes.length) return false;
  let inicio = 0;
  while (inicio < antes.length && antes[inicio] === depois[inicio]) inicio++;
  return depois.endsWith(antes.slice(inicio));
}
