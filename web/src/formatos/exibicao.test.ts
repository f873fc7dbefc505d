// Other people's text as drawn: combining-mark runs clamped, long texts cut without splitting a character.
import { describe, expect, test } from "vitest";
import { cortarTexto, CURTO_VISIVEL, exibirCurto, limitarMarcas, MARCAS_POR_LETRA } from "./exibicao";

const marcas = (n: number) => "\u0301".repeat(n);

describe("drawn outside text", () => {
  test.each([
    ["plain text", "Carla Dias", "Carla Dias"],
    ["Vietnamese stacks stay", "Việt Nam ệ\u0323\u0302", "Việt Nam ệ\u0323\u0302"],
    ["a huge run on one letter", "a" + marcas(50000) + "b", "a" + marcas(MARCAS_POR_LETRA) + "b"],
    ["each run on its own", "x" + marcas(20) + "y" + marcas(3) + "z" + marcas(9), "x" + marcas(8) + "y" + marcas(3) + "z" + marcas(8)],
    ["marks of other scripts", "क" + "\u093F\u0902".repeat(10), "क" + "\u093F\u0902".repeat(4)],
  ])("%s", (_, entrada, saida) => {
    expect(limitarMarcas(entrada)).toBe(saida);
  });

  test("a cut never splits a surrogate pair and a short text is kept", () => {
    expect(cortarTexto("ab😀c", 3)).toBe("ab");
    expect(cortarTexto("ab😀c", 4)).toBe("ab😀");
    expect(cortarTexto("abc", 10)).toBe("abc");
  });

  test("names and previews are short and clamped, the override characters kept inside", () => {
    expect(exibirCurto("x".repeat(1_000_000)).length).toBe(CURTO_VISIVEL + 1);
    expect(exibirCurto("\u202Esaid alraC")).toBe("\u202Esaid alraC");
    expect(exibirCurto("o" + marcas(50000))).toBe("o" + marcas(MARCAS_POR_LETRA));
    expect(exibirCurto(null)).toBe("");
  });
});
