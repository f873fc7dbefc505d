// `anexosLocais`: the page's knowledge of cached attachments. Placeholders until the media module lands.
import type { Mensagem } from "../nativo";

// Background download of an ingested batch's attachments that have no local copy yet.
export function baixarNovos(_mensagens: Mensagem[]): void {}

// Fresh links and local copies for every stored media message without a local copy.
export async function buscarMidiasFaltando(): Promise<void> {}

// Sign-out: forgets every local copy, download in flight and attachment given up.
export function limparAnexosLocais(): void {}
