// Other people's text as it is drawn (the stored text stays whole): runs of combining marks are clamped, since
// a letter carrying tens of thousands of them costs seconds to measure and shape at every layout, and a very
// long text is drawn in parts. Bidirectional isolation of that text is the stylesheet's (".externo" and the
// name, title and text classes).

// More marks on one letter than any writing system stacks.
export const MARCAS_POR_LETRA = 8;
// How much of a long message is drawn at first, and added by each "Mostrar mais".
export const TRECHO_VISIVEL = 4000;
// A preview or a name is never longer than this on screen.
export const CURTO_VISIVEL = 300;

const corridaDeMarcas = new RegExp(`\\p{M}{${MARCAS_POR_LETRA + 1},}`, "gu");

export function limitarMarcas(texto: string): string {
  corridaDeMarcas.lastIndex = 0;
  if (!corridaDeMarcas.test(texto)) return texto;
  return texto.replace(corridaDeMarcas, (corrida) => Array.from(corrida).slice(0, MARCAS_POR_LETRA).join(""));
}

// The first `limite` UTF-16 units, never splitting a surrogate pair; the text itself when it is short enough.
export function cortarTexto(texto: string, limite: number): string {
  if (texto.length <= limite) return texto;
  let fim = limite;
  const c = texto.charCodeAt(fim - 1);
  if (c >= 0xd800 && c <= 0xdbff) fim -= 1;
  return texto.slice(0, fim);
}

// A name, title or preview as drawn: short and clamped.
export function exibirCurto(texto: string | null | undefined): string {
  if (!texto) return "";
  const cortado = cortarTexto(texto, CURTO_VISIVEL * 4);
  const limitado = limitarMarcas(cortado);
  return limitado.length > CURTO_VISIVEL ? cortarTexto(limitado, CURTO_VISIVEL) + "…" : limitado;
}
