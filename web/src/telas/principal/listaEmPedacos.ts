// The whole conversation list read in windows: a first one small enough to draw at once, then the rest in
// pieces, each started after the last entry read (the store's order is total, so an entry whose place did not
// change meanwhile comes exactly once). Between pieces the page is free: a piece is a short answer to parse,
// and input and drawing go first. An entry that changed while the pieces came may come twice or not at all;
// its change names it, and the next read of the changed conversations puts it right (listaMesclada.ts).
import type { Conversa, PosicaoNaLista } from "../../nativo";

export const PRIMEIRA_JANELA = 60; // more rows than the tallest window shows
export const PEDACO = 500;

export type LerJanela<T extends Conversa = Conversa> = (limite: number, apos: PosicaoNaLista | null) => Promise<T[]>;

export const posicaoDe = (c: Conversa): PosicaoNaLista => ({
  id: String(c.id),
  isPinned: !!c.isPinned,
  lastActivityAt: typeof c.lastActivityAt === "string" ? c.lastActivityAt : "",
});

const ceder = () => new Promise<void>((ok) => setTimeout(ok, 0));
// After the first window: once its frame is drawn (two animation frames), so that the next read's answer and
// its drawing do not hold it back; no longer than a moment in a page that draws no frames (hidden).
const depoisDoQuadro = () =>
  new Promise<void>((ok) => {
    const fim = setTimeout(ok, 100);
    if (typeof requestAnimationFrame === "function")
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          clearTimeout(fim);
          setTimeout(ok, 0);
        }),
      );
  });

// Reads the list to its end. `aoPedaco` (when given) sees the list so far after each window, its entries each
// once. Null when an answer is not a list or `seguir()` stopped holding.
export async function lerEmPedacos<T extends Conversa>(
  ler: LerJanela<T>,
  aoPedaco: ((ate: T[]) => void) | null,
  seguir: () => boolean = () => true,
): Promise<T[] | null> {
  const vistas = new Set<string>();
  const lista: T[] = [];
  let limite = PRIMEIRA_JANELA;
  let apos: PosicaoNaLista | null = null;
  for (;;) {
    const janela = await ler(limite, apos);
    if (!Array.isArray(janela) || !seguir()) return null;
    for (const c of janela) {
      if (vistas.has(c.id)) continue;
      vistas.add(c.id);
      lista.push(c);
    }
    if (janela.length < limite) return lista;
    aoPedaco?.(lista.slice());
    apos = posicaoDe(janela[janela.length - 1]);
    await (limite === PRIMEIRA_JANELA ? depoisDoQuadro() : ceder());
    limite = PEDACO;
    if (!seguir()) return null;
  }
}
