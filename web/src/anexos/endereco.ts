// Local media files reach the page only through the shell's asset protocol, whose scope is the media folder.
import type { MidiaLocal } from "../nativo";

export type Anexo = Record<string, any>;
export type Locais = Record<string, MidiaLocal>;

// A native full path as the address the asset protocol serves it under.
export function enderecoLocal(caminho: string | null | undefined): string | null {
  return caminho ? "asset://localhost/" + encodeURIComponent(caminho) : null;
}
