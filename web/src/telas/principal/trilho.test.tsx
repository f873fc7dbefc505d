import { describe, expect, it } from "vitest";
import { nomeDoBotaoConversas } from "./trilho";

describe("nomeDoBotaoConversas", () => {
  it.each([
    [0, "Conversas"],
    [1, "Conversas, 1 com mensagens não lidas"],
    [5, "Conversas, 5 com mensagens não lidas"],
    [150, "Conversas, 99+ com mensagens não lidas"],
  ])("%i conversations with unread messages", (n, nome) => {
    expect(nomeDoBotaoConversas(n)).toBe(nome);
  });
});
