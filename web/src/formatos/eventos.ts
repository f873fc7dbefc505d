// Texts of SYSTEM messages (group events) and of call events.
import { formatarDuracao, juntarNomes, lerJson, prazoPorExtenso } from "./textos";

const texto = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const objeto = (v: unknown): Record<string, any> | null =>
  v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, any>) : null;
const numeroDe = (v: unknown): number => {
  if (v === null || v === undefined || typeof v === "boolean") return 0;
  const n = typeof v === "number" ? v : Number(texto(v));
  return Number.isFinite(n) ? n : 0;
};
// A member of the JSON text (or already parsed object) `v`, as a text.
const campoDoJson = (v: unknown, campo: string) => texto(objeto(typeof v === "string" ? lerJson(v) : v)?.[campo]);

export function textoDaChamada(evento: Record<string, any> | null | undefined, eu: string): string {
  const e = objeto(evento) ?? {};
  const v = objeto(typeof e.value === "string" ? lerJson(e.value) : e.value) ?? {};
  const chamada = v.type === "VIDEO" ? "Chamada de vídeo" : "Chamada de voz";
  const minha = e.actorId != null && e.actorId === eu;
  switch (v.reason) {
    case "COMPLETED":
      return typeof v.durationSeconds === "number" && Number.isFinite(v.durationSeconds)
        ? `${chamada} · ${formatarDuracao(v.durationSeconds * 1000)}`
        : chamada;
    case "MISSED":
      return minha ? `${chamada} não atendida` : `${chamada} perdida`;
    case "DECLINED":
      return `${chamada} recusada`;
    case "CANCELLED":
      return minha ? `${chamada} cancelada` : `${chamada} perdida`;
    case "FAILED":
      return `${chamada} interrompida`;
    default:
      return chamada;
  }
}

const GENERICO = "Atualização do grupo";

function textoDosAjustes(ator: string, valor: string): string {
  const [chave, ajuste] = valor.split(":");
  const ligado = ajuste === "true";
  switch (chave) {
    case "onlyAdminsPost":
      return ligado ? `${ator} deixou só os admins mandarem mensagens` : `${ator} liberou todos para mandar mensagens`;
    case "onlyAdminsEdit":
      return ligado ? `${ator} deixou só os admins editarem o grupo` : `${ator} liberou todos para editar o grupo`;
    case "forum":
      return ligado ? `${ator} ligou os tópicos do grupo` : `${ator} desligou os tópicos do grupo`;
    case "permissions":
      return `${ator} mudou o que os participantes podem fazer`;
    case "slowModeSeconds": {
      const s = numeroDe(ajuste);
      return s > 0 ? `${ator} ligou o modo lento: uma mensagem a cada ${prazoPorExtenso(s)}` : `${ator} desligou o modo lento`;
    }
    default:
      return `${ator} mudou as configurações do grupo`;
  }
}

export function textoDoEvento(conteudo: string | null | undefined, eu: string): string {
  const e = objeto(lerJson(conteudo));
  if (!e || typeof e.event !== "string") return GENERICO;

  const ator = e.actorId != null && e.actorId === eu ? "Você" : texto(e.actorName) || "Alguém";
  const ids: unknown[] = Array.isArray(e.targetIds) ? e.targetIds : [];
  const nomes: unknown[] = Array.isArray(e.targetNames) ? e.targetNames : [];
  const alvos = juntarNomes(nomes.map((n, i) => (ids[i] != null && ids[i] === eu ? "você" : texto(n))));
  const soEu = ids.length === 1 && ids[0] === eu;
  const valor = texto(e.value);

  switch (e.event) {
    case "CALL":
      return textoDaChamada(e, eu);
    case "GROUP_CREATED":
      return valor ? `${ator} criou o grupo "${valor}"` : `${ator} criou o grupo`;
    case "CHANNEL_CREATED":
      return valor ? `Canal "${valor}" criado` : "Canal criado";
    case "TOPIC_CREATED": {
      const titulo = campoDoJson(e.value, "title");
      return titulo ? `${ator} criou o tópico "${titulo}"` : `${ator} criou um tópico`;
    }
    case "MEMBER_ADDED":
      return `${ator} adicionou ${alvos || "novos membros"}`;
    case "MEMBER_REMOVED":
      return `${ator} removeu ${alvos || "um membro"}`;
    case "MEMBER_LEFT":
      return `${ator} saiu do grupo`;
    case "MEMBER_JOINED":
      return `${ator} entrou no grupo pelo convite`;
    case "TITLE_CHANGED":
      return valor ? `${ator} mudou o nome do grupo para "${valor}"` : `${ator} mudou o nome do grupo`;
    case "AVATAR_CHANGED":
      return valor ? `${ator} mudou a foto do grupo` : `${ator} removeu a foto do grupo`;
    case "DESCRIPTION_CHANGED":
      return `${ator} mudou a descrição do grupo`;
    case "ADMIN_PROMOTED":
      return soEu ? `${ator} tornou você admin` : `${ator} tornou ${alvos || "um membro"} admin`;
    case "ADMIN_DEMOTED":
      return soEu ? `${ator} removeu você dos admins` : `${ator} removeu ${alvos || "um membro"} dos admins`;
    case "TTL_CHANGED": {
      const s = numeroDe(e.value);
      return s !== 0
        ? `${ator} ligou as mensagens temporárias. As novas somem depois de ${prazoPorExtenso(s)}.`
        : `${ator} desligou as mensagens temporárias`;
    }
    case "SETTINGS_CHANGED":
      return textoDosAjustes(ator, valor);
    case "MESSAGE_PINNED": {
      const previa = campoDoJson(e.value, "preview");
      return previa ? `${ator} fixou uma mensagem: "${previa}"` : `${ator} fixou uma mensagem`;
    }
    default:
      return GENERICO;
  }
}
