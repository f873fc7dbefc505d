// `escolherArquivos`: the shell's file-open dialog, several files, no folders, photos and videos or documents.
import { shell } from "../shell";
import { filtrosDeArquivos } from "./arquivos";

export async function escolherArquivos(): Promise<string[]> {
  const r: unknown = await shell.dialogo.abrir({ multiplos: true, filtros: filtrosDeArquivos });
  if (r == null) return [];
  return Array.isArray(r) ? (r as string[]) : [r as string];
}
