import { describe, expect, test } from "vitest";
import type { Conversa, PosicaoNaLista } from "../../nativo";
import { PEDACO, PRIMEIRA_JANELA, lerEmPedacos, posicaoDe } from "./listaEmPedacos";

// A store of `n` conversations in its total order (pinned first, then activity and id, highest first), read in
// windows after a position; `mexer` runs before each window after the first, as changes that come meanwhile.
function loja(n: number, mexer: (lista: Conversa[], vez: number) => void = () => {}) {
  const lista: Conversa[] = Array.from({ length: n }, (_, i) => ({
    id: `c${String(i).padStart(6, "0")}`,
    isPinned: i < 3,
    lastActivityAt: `2026-${String(100000 - Math.floor(i / 2)).padStart(6, "0")}`, // pairs tie on activity
  }));
  const chave = (c: Conversa | PosicaoNaLista) => `${c.isPinned ? 1 : 0}|${c.lastActivityAt}|${c.id}`;
  const pedidos: number[] = [];
  let vez = 0;
  const ordenar = () => lista.sort((a, b) => (chave(a) > chave(b) ? -1 : chave(a) < chave(b) ? 1 : 0));
  ordenar();
  const ler = async (limite: number, apos: PosicaoNaLista | null) => {
    if (vez++ > 0) {
      mexer(lista, vez);
      ordenar();
    }
    pedidos.push(limite);
    const depois = apos ? lista.filter((c) => chave(c) < chave(apos)) : lista;
    return depois.slice(0, limite).map((c) => ({ ...c }));
  };
  return { lista, ler, pedidos };
}

const ids = (l: readonly Conversa[]) => l.map((c) => c.id);

describe("lerEmPedacos", () => {
  test.each([0, 1, PRIMEIRA_JANELA - 1, PRIMEIRA_JANELA, PRIMEIRA_JANELA + PEDACO, 2345])(
    "%i conversations: the whole list in order, a small first window, then pieces",
    async (n) => {
      const { lista, ler, pedidos } = loja(n);
      const partes: number[] = [];
      const todas = await lerEmPedacos(ler, (ate) => partes.push(ate.length));
      expect(ids(todas!)).toEqual(ids(lista));
      expect(pedidos[0]).toBe(PRIMEIRA_JANELA);
      expect(pedidos.slice(1).every((l) => l === PEDACO)).toBe(true);
      // What is drawn before the end grows window by window, from the first one.
      if (n >= PRIMEIRA_JANELA) expect(partes[0]).toBe(PRIMEIRA_JANELA);
      expect(partes).toEqual([...partes].sort((a, b) => a - b));
    },
  );

  test("entries whose place did not change come once each while others move up and down", async () => {
    const movidas = new Set<string>();
    const { lista, ler } = loja(3000, (l, vez) => {
      // One brought to the top by a new message, and one unpinned, before each piece.
      const subiu = l[l.length - vez * 7];
      subiu.lastActivityAt = `2027-${vez}`;
      movidas.add(subiu.id);
      const fixada = l.find((c) => c.isPinned);
      if (fixada) {
        fixada.isPinned = false;
        movidas.add(fixada.id);
      }
    });
    const todas = (await lerEmPedacos(ler, null))!;
    expect(new Set(ids(todas)).size).toBe(todas.length); // no entry twice
    const faltam = ids(lista).filter((id) => !todas.some((c) => c.id === id));
    expect(faltam.every((id) => movidas.has(id))).toBe(true); // only a moved one can be missing
  });

  test("a failed or malformed window, or a stop, ends the read without a list", async () => {
    const { ler } = loja(2000);
    await expect(lerEmPedacos(async (l, a) => (a ? Promise.reject(new Error("x")) : ler(l, a)), null)).rejects.toThrow("x");
    expect(await lerEmPedacos(async (l, a) => (a ? (null as any) : ler(l, a)), null)).toBeNull();
    let vezes = 0;
    expect(await lerEmPedacos(ler, null, () => ++vezes < 3)).toBeNull();
  });

  test("the position of an entry is its pinning, activity and id", () => {
    expect(posicaoDe({ id: "a", isPinned: true, lastActivityAt: "2026" })).toEqual({ id: "a", isPinned: true, lastActivityAt: "2026" });
    expect(posicaoDe({ id: "b" })).toEqual({ id: "b", isPinned: false, lastActivityAt: "" });
  });
});
