// `abrirNoNavegador`: hands a URL to the shell's URL opener, which opens it with the system's default handler
// (the browser for web addresses).
import { shell } from "../shell";

export async function abrirNoNavegador(url: string): Promise<void> {
  await shell.abridor.abrirUrl(url);
}
