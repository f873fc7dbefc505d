// The media viewer's rules: its items, the sources of a medium, zoom steps, the keys and the header texts.
import { dataCurta, horaCurta } from "../formatos";
import type { Mensagem } from "../nativo";
import { enderecoLocal, type Anexo, type Locais } from "./endereco";

export interface ItemDoVisualizador {
  anexo: Anexo;
  m: Mensagem;
}

// Every image or video of the loaded messages, oldest message first, leaving out deleted and view-once messages;
// the initial index is that of the message's key and attachment id, or null when it is not among them.
export function itensDoVisualizador(
  mensagens: readonly Mensagem[],
  chave: string,
  anexoId: string,
): { itens: ItemDoVisualizador[]; indice: number } | null {
  const itens: ItemDoVisualizador[] = [];
  for (const m of mensagens) {
    if (m.deletedAt || m.viewOnce || !Array.isArray(m.attachments)) continue;
    for (const anexo of m.attachments) {
      if (anexo && (anexo.type === "IMAGE" || anexo.type === "VIDEO")) itens.push({ anexo, m });
    }
  }
  const indice = itens.findIndex((x) => x.m.key === chave && String(x.anexo.id) === String(anexoId));
  return indice < 0 ? null : { itens, indice };
}

export interface Fontes {
  midia: string | null;
  miniatura: string | null;
}

const ouNulo = (v: unknown): string | null => (typeof v === "string" && v ? v : null);

// The local file's asset address, else the link; the local thumbnail's, else the thumbnail link.
export function fontesDoAnexo(anexo: Anexo, locais: Locais): Fontes {
  const local = locais[String(anexo.id)];
  return {
    midia: enderecoLocal(local?.arquivo) ?? ouNulo(anexo.url),
    miniatura: enderecoLocal(local?.miniatura) ?? ouNulo(anexo.thumbnailUrl),
  };
}

// The strip's picture: local thumbnail, local file, remote thumbnail, remote link.
export function fonteDaTira(anexo: Anexo, locais: Locais): string | null {
  const local = locais[String(anexo.id)];
  return (
    enderecoLocal(local?.miniatura) ?? enderecoLocal(local?.arquivo) ?? ouNulo(anexo.thumbnailUrl) ?? ouNulo(anexo.url)
  );
}

export const ZOOM_MINIMO = 1;
export const ZOOM_MAXIMO = 6;
export const PASSO_DO_BOTAO = 1.4;
export const PASSO_DA_RODA = 1.12;
export const ZOOM_DO_DUPLO_CLIQUE = 2.2;

// One zoom step: multiplied, rounded to two decimals, kept within 1..6.
export function passoDeZoom(zoom: number, fator: number): number {
  const novo = Math.round(zoom * fator * 100) / 100;
  return Math.min(ZOOM_MAXIMO, Math.max(ZOOM_MINIMO, novo));
}

export const porcentagemDoZoom = (zoom: number) => `${Math.round(zoom * 100)}%`;

export type AcaoDaTecla =
  | "fechar"
  | "zerarZoom"
  | "proxima"
  | "anterior"
  | "salvar"
  | "copiar"
  | "aumentar"
  | "diminuir";

export interface Tecla {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
}

// What a key does in the viewer; null lets it go on to the page.
export function acaoDaTecla(t: Tecla, zoom: number, textoSelecionado: boolean): AcaoDaTecla | null {
  const comando = !!(t.ctrlKey || t.metaKey);
  switch (t.key) {
    case "Escape":
      return zoom > 1 ? "zerarZoom" : "fechar";
    case "ArrowRight":
      return "proxima";
    case "ArrowLeft":
      return "anterior";
    case "+":
    case "=":
      return "aumentar";
    case "-":
      return "diminuir";
    case "0":
      return "zerarZoom";
  }
  if (comando && (t.key === "s" || t.key === "S")) return "salvar";
  if (comando && (t.key === "c" || t.key === "C") && !textoSelecionado) return "copiar";
  return null;
}

export const limitarIndice = (i: number, total: number) => Math.max(0, Math.min(total - 1, i));

export function nomeNoVisualizador(m: Mensagem, eu: string): string {
  if (m.senderId === eu) return "Você";
  return (typeof m.senderName === "string" && m.senderName) || "Alguém";
}

export function linhaDaData(m: Mensagem, indice: number, total: number): string {
  const base = `${dataCurta(m.createdAt)} às ${horaCurta(m.createdAt)}`;
  return total > 1 ? `${base} · ${indice + 1} de ${total}` : base;
}

export const textoIndisponivel = (anexo: Anexo) =>
  `Esta ${anexo.type === "VIDEO" ? "mídia" : "foto"} não está mais disponível no servidor.`;
