// Merging store pages into the loaded messages keeps the objects of unchanged messages (so their rows are not
// drawn again), rows are built once per message, and the pinned day label follows the top of the list.
import { describe, expect, test } from "vitest";
import type { Mensagem } from "../../nativo";
import { criarLinhas, diaNoTopo, juntarAntigas, juntarMaisNovas } from "./janela";

const m = (id: number, extra: Partial<Mensagem> = {}): Mensagem => ({
  key: `k${id}`,
  id,
  senderId: "a",
  content: `m${id}`,
  createdAt: new Date(2026, 11, 1 + Math.floor(id / 10), 10, id % 10).toISOString(),
  ...extra,
});
const pendente = (k: string): Mensagem => ({ key: k, id: null, localStatus: "PENDING", createdAt: new Date(2026, 11, 30).toISOString() });
const copia = (x: Mensagem) => JSON.parse(JSON.stringify(x)) as Mensagem;
const ids = (ms: readonly Mensagem[]) => ms.map((x) => x.id ?? x.key);

describe("merging pages", () => {
  test("the newest page replaces what it covers, keeps unchanged objects and the older loaded pages", () => {
    const carregadas = [m(1), m(2), m(3), m(4), pendente("p1")];
    // The store answers ids 3 and 4 (limit 2) as new objects, 4 edited, the pending one sent meanwhile.
    const resposta = [copia(m(3)), m(4, { content: "editada" }), m(5, { key: "p1" })];
    const r = juntarMaisNovas(carregadas, resposta, 2);
    expect(ids(r)).toEqual([1, 2, 3, 4, 5]);
    expect(r[0]).toBe(carregadas[0]);
    expect(r[2]).toBe(carregadas[2]); // same content: the old object
    expect(r[3]).toBe(resposta[1]);
    // Nothing changed at all: the very same array, so the view does not draw again.
    const igual = juntarMaisNovas(r, r.slice(2).map(copia), 3);
    expect(igual).toBe(r);
  });

  test("a newest page shorter than its limit reaches the start: older loaded messages are gone", () => {
    const r = juntarMaisNovas([m(1), m(2), m(3)], [copia(m(3))], 60);
    expect(ids(r)).toEqual([3]);
    expect(juntarMaisNovas([m(1)], [], 60)).toEqual([]);
  });

  test("an older page goes in front, without repeats and without touching the loaded objects", () => {
    const carregadas = [m(10), m(11), pendente("p")];
    const r = juntarAntigas(carregadas, [m(8), m(9), copia(m(10))]);
    expect(ids(r)).toEqual([8, 9, 10, 11, "p"]);
    expect(r.slice(2)).toEqual(carregadas);
    expect(r[2]).toBe(carregadas[0]);
    expect(juntarAntigas(carregadas, [])).toBe(carregadas);
  });
});

describe("rows", () => {
  test("each row is built once and rebuilt only when its message or the one before changes", () => {
    const linhas = criarLinhas();
    const agora = new Date(2026, 11, 20);
    const a = [m(11), m(12), m(13)];
    const r1 = linhas(a, null, "eu", agora);
    const r2 = linhas([m(10), ...a], null, "eu", agora); // an older page in front
    expect(r2[1]).not.toBe(r1[0]); // its predecessor changed
    expect(r2[2]).toBe(r1[1]);
    expect(r2[3]).toBe(r1[2]);
    expect(r2[1].dia).toBeNull(); // 10 and 11 share a day: the separator moved up to 10
    expect(r2[0].dia).not.toBeNull();
    // Another unread anchor or another day rebuilds every row.
    expect(linhas(a, 11, "eu", agora)[2]).not.toBe(r1[2]);
  });
});

describe("pinned day label", () => {
  // Rows 100 px tall from 0; rows 0 and 3 open a day.
  const itens = Array.from({ length: 6 }, (_, i) => ({ index: i, key: `k${i}`, start: i * 100, end: i * 100 + 100 }));
  const dia = (i: number) => (i === 0 ? "ontem" : i === 3 ? "hoje" : null);
  test.each([
    [0, null], // the first separator is still in its place
    [20, "ontem"],
    [250, "ontem"],
    [305, null], // today's separator is in view just below the top
    [320, "hoje"],
    [590, "hoje"],
  ])("top at %i px shows %s", (topo, esperado) => expect(diaNoTopo(itens, dia, topo, 14)).toBe(esperado));
});
