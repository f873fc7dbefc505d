// Saving a medium to a file the user chooses, and copying an image to the clipboard as PNG.
import { avisar } from "../estado/avisos";
import { nativo } from "../nativo";
import { shell } from "../shell";
import { transporte } from "../servico/transporte";
import type { Anexo } from "./endereco";

export const extensoesParaSalvar: Record<string, string> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
  "image/heic": "heic",
  "image/gif": "gif",
  "video/mp4": "mp4",
  "video/quicktime": "mov",
};

const doisDigitos = (n: number) => String(n).padStart(2, "0");

function extensaoDoTipo(mime: unknown): string {
  const tipo = typeof mime === "string" ? mime : "";
  if (extensoesParaSalvar[tipo]) return extensoesParaSalvar[tipo];
  const barra = tipo.indexOf("/");
  const depois = barra >= 0 ? tipo.slice(barra + 1) : "";
  return depois || "jpg";
}

// The attachment's own file name, else "Quorla" with the message's local time and the type's extension.
export function nomeParaSalvar(anexo: Anexo, quando: string | number | Date | null | undefined): string {
  if (typeof anexo.fileName === "string" && anexo.fileName) return anexo.fileName;
  const d = quando == null ? new Date() : new Date(quando);
  const data = `${d.getFullYear()}-${doisDigitos(d.getMonth() + 1)}-${doisDigitos(d.getDate())}`;
  const hora = `${doisDigitos(d.getHours())}.${doisDigitos(d.getMinutes())}.${doisDigitos(d.getSeconds())}`;
  return `Quorla ${data} ${hora}.${extensaoDoTipo(anexo.mimeType)}`;
}

export function filtrosParaSalvar(nome: string): { nome: string; extensoes: string[] }[] {
  const ponto = nome.lastIndexOf(".");
  const extensao = ponto >= 0 ? nome.slice(ponto + 1) : "";
  return extensao ? [{ nome: extensao.toUpperCase(), extensoes: [extensao] }] : [];
}

export function textoDaFalha(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

// Asks where to save and copies the medium there. Answers the chosen path, or null when cancelled or failed.
export async function salvarMidia(
  anexo: Anexo,
  quando: string | number | Date | null | undefined,
  local: string | null,
): Promise<string | null> {
  try {
    const nomePadrao = nomeParaSalvar(anexo, quando);
    const caminho = await shell.dialogo.salvar({ nomePadrao, filtros: filtrosParaSalvar(nomePadrao) });
    if (!caminho) return null;
    const url = typeof anexo.url === "string" && anexo.url ? anexo.url : null;
    await nativo.arquivos.salvar(url, local, caminho);
    avisar("ok", "Salvo.", 5000, {
      rotulo: "Mostrar na pasta",
      fazer: () => void nativo.arquivos.mostrarNaPasta(caminho).catch(() => {}),
    });
    return caminho;
  } catch (e) {
    avisar("erro", textoDaFalha(e));
    return null;
  }
}

export const FOTO_INDISPONIVEL = "A foto não está mais disponível no servidor.";
export const SEM_PNG = "Não deu para copiar";
export const FOTO_COPIADA = "Foto copiada. É só colar onde quiser.";
export const COPIA_FALHOU = "Não deu para copiar a foto.";

// What copying needs from the web view; tests give their own. `escrever` is handed the PNG still being made:
// the web view refuses a clipboard write that starts after the click's or key's handler has returned.
export interface MeiosDeCopia {
  lerLocal(endereco: string): Promise<Blob>;
  lerRemoto(url: string): Promise<{ ok: boolean; bytes: Uint8Array }>;
  paraPng(imagem: Blob): Promise<Blob | null>;
  escrever(png: Promise<Blob>): Promise<void>;
}

// A failure that carries no text of its own: the viewer shows its general one.
const semTexto = () => new Error("");

export const meiosDoNavegador: MeiosDeCopia = {
  async lerLocal(endereco) {
    const r = await fetch(endereco);
    if (!r.ok) throw new Error(FOTO_INDISPONIVEL);
    return r.blob();
  },
  async lerRemoto(url) {
    const r = await transporte()({ metodo: "GET", url, cabecalhos: {}, corpo: null, sinal: new AbortController().signal });
    const ok = r.status >= 200 && r.status <= 299;
    return { ok, bytes: ok ? await r.bytes() : new Uint8Array() };
  },
  async paraPng(imagem) {
    const bitmap = await createImageBitmap(imagem);
    const tela = document.createElement("canvas");
    tela.width = bitmap.width;
    tela.height = bitmap.height;
    const ctx = tela.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close?.();
    return new Promise((ok) => tela.toBlob((b) => ok(b), "image/png"));
  },
  escrever(png) {
    return navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
  },
};

// The image as PNG, read from the local copy when there is one, else from its link.
async function comoPng(anexo: Anexo, enderecoDoLocal: string | null, meios: MeiosDeCopia): Promise<Blob> {
  let imagem: Blob;
  if (enderecoDoLocal) {
    imagem = await meios.lerLocal(enderecoDoLocal);
  } else {
    if (typeof anexo.url !== "string" || !anexo.url) throw new Error(FOTO_INDISPONIVEL);
    let r: { ok: boolean; bytes: Uint8Array };
    try {
      r = await meios.lerRemoto(anexo.url);
    } catch {
      throw semTexto();
    }
    if (!r.ok) throw new Error(FOTO_INDISPONIVEL);
    imagem = new Blob([r.bytes as BlobPart], { type: typeof anexo.mimeType === "string" ? anexo.mimeType : "" });
  }
  const tipo = imagem.type || anexo.mimeType;
  if (tipo !== "image/png") {
    const png = await meios.paraPng(imagem).catch(() => null);
    if (!png) throw new Error(SEM_PNG);
    return png;
  }
  return imagem.type === "image/png" ? imagem : new Blob([imagem], { type: "image/png" });
}

// Puts the image on the clipboard as PNG. The write starts before anything is awaited, so it must be called
// from the user's click or key; a failure to make the PNG fails with its own text.
export async function copiarImagem(
  anexo: Anexo,
  enderecoDoLocal: string | null,
  meios: MeiosDeCopia = meiosDoNavegador,
): Promise<void> {
  const png = comoPng(anexo, enderecoDoLocal, meios);
  const escrita = meios.escrever(png);
  escrita.catch(() => {}); // when the PNG fails, its own failure is the one reported
  await png;
  await escrita;
}

// The viewer's notice after a copy.
export async function copiarComAviso(anexo: Anexo, enderecoDoLocal: string | null, meios?: MeiosDeCopia): Promise<void> {
  try {
    await copiarImagem(anexo, enderecoDoLocal, meios);
    avisar("ok", FOTO_COPIADA);
  } catch (e) {
    avisar("erro", (e instanceof Error ? e.message : typeof e === "string" ? e : "") || COPIA_FALHOU);
  }
}
