import { describe, expect, test } from "vitest";
import type { Conversa } from "../../nativo";
import { mesclarConversas } from "./listaMesclada";

// Entries written as "id:activity" with a leading "*" for pinned ones.
const c = (s: string): Conversa => {
  const fixada = s.startsWith("*");
  const [id, lastActivityAt] = s.replace("*", "").split(":");
  return { id, isPinned: fixada, lastActivityAt };
};
const ids = (l: readonly Conversa[]) => l.map((x) => x.id);
const LISTA = ["*f:2001", "a:2024", "b:2023", "c:2022", "d:2021"].map(c);

describe("mesclarConversas", () => {
  test.each([
    ["a new message brings a conversation to the top of the unpinned", ["d"], ["d:2025"], ["f", "d", "a", "b", "c"]],
    ["pinning moves it above the others", ["c"], ["*c:2022"], ["c", "f", "a", "b", "d"]],
    ["unpinning puts it back by its activity", ["f"], ["f:2001"], ["a", "b", "c", "d", "f"]],
    ["a change in place keeps the place", ["b"], ["b:2023"], ["f", "a", "b", "c", "d"]],
    ["a conversation new to the list goes where it belongs", ["n"], ["n:2022.5"], ["f", "a", "b", "n", "c", "d"]],
    ["several at once, answered in any order", ["a", "d", "n"], ["n:2000", "d:2030", "a:2010"], ["f", "d", "b", "c", "a", "n"]],
    ["asked and not answered: no longer stored", ["b", "x"], [], ["f", "a", "c", "d"]],
  ])("%s", (_, pedidas, lidas, esperado) => {
    expect(ids(mesclarConversas(LISTA, new Set(pedidas), lidas.map(c)))).toEqual(esperado);
  });

  test("entries that did not change are the same objects, and the list given is left as it was", () => {
    const antes = [...LISTA];
    const nova = mesclarConversas(LISTA, new Set(["c"]), [c("c:2030")]);
    expect(nova[2]).toBe(LISTA[1]); // "a"
    expect(nova[1]).not.toBe(LISTA[3]);
    expect(LISTA).toEqual(antes);
  });
});
