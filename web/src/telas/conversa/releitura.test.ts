import { describe, expect, it } from "vitest";
import type { Mensagem } from "../../nativo";
import { chegadasDoLote, limiteDaReleitura } from "./releitura";

const m = (id: number | null, conversationId = "c1", extra: Partial<Mensagem> = {}): Mensagem =>
  ({ key: id == null ? `p${Math.random()}` : `k${id}`, id, conversationId, ...extra }) as Mensagem;

describe("releitura", () => {
  it.each([
    ["a message after the newest loaded", [m(11)], 10, 1, true],
    ["several new ones and one of another conversation", [m(11), m(12), m(3, "c2")], 10, 2, true],
    ["an edit of a loaded message", [m(9)], 10, 0, false],
    ["a new one beside an edit", [m(11), m(10)], 10, 1, false],
    ["only another conversation's", [m(30, "c2")], 10, 0, false],
    ["a row without a server id", [m(null)], 10, 0, false],
    ["nothing loaded yet", [m(11)], null, 0, false],
  ])("%s", (_nome, lote, maisNova, novas, so) => {
    expect(chegadasDoLote(lote, "c1", maisNova)).toEqual({ novas, soChegadas: so });
  });

  it.each([
    // changes, arrivals, loaded, new, expected
    [1, 1, 400, 1, 60],
    [3, 3, 400, 3, 60],
    [0, 0, 400, 0, 60], // only the last message changed: it is in the newest page
    [2, 1, 400, 1, 401], // one change was no arrival: every loaded one and the new one
    [-1, 0, 400, 0, 400], // the first read
    [1, 1, 400, 60, 460], // a page of new ones would not reach the loaded ones: all of them
    [1, 0, 900, 0, 500], // at most what the store answers at a time
    [1, 0, 10, 0, 60],
  ])("%i changes, %i arrivals, %i loaded, %i new: reads %i", (mudancas, chegadas, carregadas, novas, esperado) => {
    expect(limiteDaReleitura(mudancas, chegadas, carregadas, novas, 60, 500)).toBe(esperado);
  });
});
