// How one attachment tile is drawn: its kind, its sources and its sizes. Pure; the local copies come as
// loadable addresses already (the caller turns paths into asset addresses).
import type { Anexo, Forma } from "./regras";

export interface EnderecosLocais {
  arquivo: string | null;
  miniatura: string | null;
}

const texto = (v: unknown) => (typeof v === "string" && v ? v : null);
const medida = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : null);
const entre = (v: number, min: number, max: number) => Math.min(max, Math.max(min, v));

export type Tile =
  | { tipo: "forma"; forma: "redondo" | "gif"; video: boolean; fonte: string | null; capa: string | null; proporcao: number; indisponivel: string }
  | { tipo: "visual"; video: boolean; imagem: string | null; proporcao: number; dica: string; falha: string }
  | { tipo: "audio"; fonte: string | null }
  | { tipo: "documento"; extensao: string; nome: string };

export function tile(a: Anexo, local: EnderecosLocais | null | undefined, forma: Forma, unico: boolean): Tile {
  const arquivo = local?.arquivo ?? null;
  const miniatura = local?.miniatura ?? null;
  const video = a.type === "VIDEO";
  const w = medida(a.width);
  const h = medida(a.height);
  if (forma && (a.type === "IMAGE" || video)) {
    return {
      tipo: "forma",
      forma,
      video,
      fonte: arquivo ?? texto(a.url),
      capa: miniatura ?? texto(a.thumbnailUrl),
      proporcao: w && h ? w / h : 4 / 3,
      indisponivel: `${forma === "gif" ? "GIF" : "📹 Vídeo"} não está mais disponível`,
    };
  }
  if (a.type === "IMAGE" || video) {
    const imagem = video
      ? miniatura ?? texto(a.thumbnailUrl)
      : arquivo ?? miniatura ?? texto(a.thumbnailUrl) ?? texto(a.url);
    return {
      tipo: "visual",
      video,
      imagem,
      proporcao: unico ? entre(w && h ? w / h : video ? 16 / 9 : 4 / 3, 0.6, 1.8) : 1,
      dica: video ? "Assistir" : "Ver foto",
      falha: `${video ? "🎥 Vídeo" : "📷 Foto"} não está mais disponível`,
    };
  }
  if (a.type === "AUDIO") return { tipo: "audio", fonte: arquivo ?? texto(a.url) };
  return { tipo: "documento", extensao: extensaoDoDocumento(a.fileName), nome: texto(a.fileName) ?? "Documento" };
}

// The extension shown on a document tile: after the last dot, at most four characters, in capitals.
export function extensaoDoDocumento(nome: string | null | undefined): string {
  const n = texto(nome);
  if (!n) return "DOC";
  const ponto = n.lastIndexOf(".");
  return Array.from(ponto >= 0 ? n.slice(ponto + 1) : n).slice(0, 4).join("").toUpperCase();
}

// The name an opened document gets when the attachment carries none.
export function nomeParaAbrir(a: Anexo): string {
  const nome = texto(a.fileName);
  if (nome) return nome;
  const mime = texto(a.mimeType);
  const barra = mime ? mime.indexOf("/") : -1;
  const sub = mime && barra >= 0 ? mime.slice(barra + 1) : "";
  return `documento.${sub || "bin"}`;
}

// The grid class and the tiles drawn: at most four.
export const classeDaGrade = (n: number) => `anexos anexos-${Math.min(n, 4)}`;
export const tilesDesenhados = <T,>(anexos: T[]) => anexos.slice(0, 4);
