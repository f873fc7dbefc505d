// Pure rules of file intake: MIME types by extension, the attachment type, size limits and refusal texts.
import type { TipoDoAnexo } from "./tipos";

const MiB = 1024 * 1024;

// A file of exactly the limit is accepted.
export const limitesDeTamanho: Record<TipoDoAnexo, number> = {
  IMAGE: 20 * MiB,
  VIDEO: 200 * MiB,
  DOCUMENT: 100 * MiB,
};

export const tiposMime: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
  heic: "image/heic",
  heif: "image/heif",
  mp4: "video/mp4",
  m4v: "video/x-m4v",
  mov: "video/quicktime",
  webm: "video/webm",
  "3gp": "video/3gpp",
  pdf: "application/pdf",
  doc: "application/msword",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  ppt: "application/vnd.ms-powerpoint",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  odt: "application/vnd.oasis.opendocument.text",
  ods: "application/vnd.oasis.opendocument.spreadsheet",
  odp: "application/vnd.oasis.opendocument.presentation",
  rtf: "application/rtf",
  txt: "text/plain",
  csv: "text/csv",
  zip: "application/zip",
};

const mimesConhecidos = new Set(Object.values(tiposMime));

// The picker's filters, in this order.
export const filtrosDeArquivos = [
  { nome: "Fotos e vídeos", extensoes: ["jpg", "jpeg", "png", "webp", "gif", "heic", "heif", "mp4", "m4v", "mov", "webm", "3gp"] },
  { nome: "Documentos", extensoes: ["pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf", "txt", "csv", "zip"] },
];

// A GIF is an image and travels as one.
export function tipoDoAnexo(mime: string): TipoDoAnexo {
  if (mime.startsWith("image/")) return "IMAGE";
  if (mime.startsWith("video/")) return "VIDEO";
  return "DOCUMENT";
}

// The name of a picked path: the text after its last "/" or "\".
export function nomeDoCaminho(caminho: string): string {
  return caminho.slice(Math.max(caminho.lastIndexOf("/"), caminho.lastIndexOf("\\")) + 1);
}

// The MIME type by the name's extension (a name without a dot is looked up whole), else the dropped file's own
// type when it is one of the table's; null when the file cannot be sent.
export function tipoMimeDoArquivo(nome: string, proprio?: string | null): string | null {
  const ponto = nome.lastIndexOf(".");
  const extensao = (ponto < 0 ? nome : nome.slice(ponto + 1)).toLowerCase();
  if (Object.prototype.hasOwnProperty.call(tiposMime, extensao)) return tiposMime[extensao];
  if (proprio && mimesConhecidos.has(proprio)) return proprio;
  return null;
}

const entreAspas = (nome: string) => `"${nome}"`;

export const recusas = {
  tipo: (nome: string) => `${entreAspas(nome)} não é um tipo de arquivo que dá para mandar.`,
  grande: (nome: string) => `${entreAspas(nome)} é grande demais para enviar.`,
  ilegivel: (nome: string) => `Não deu para ler ${entreAspas(nome)}.`,
};
