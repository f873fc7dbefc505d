// Merging store pages into the loaded messages keeps the objects of unchanged messages (so their rows are not
// drawn again), rows are built once per message, and the pinned day label follows the top of the list.
import { describe, expect, test } from "vitest";
import type { Mensagem } from "../../nativo";
import {
  aparar,
  comAntigas,
  comMaisNovas,
  comNovas,
  criarLinhas,
  diaNoTopo,
  emOutroLugar,
  janelaVazia,
  juntarAntigas,
  juntarMaisNovas,
  type Janela,
} from "./janela";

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

describe("window of a long history", () => {
  const faixa = (de: number, ate: number) => Array.from({ length: ate - de + 1 }, (_, i) => m(de + i));
  const janela = (de: number, ate: number, extra: Partial<Janela> = {}): Janela => ({
    ...janelaVazia(),
    mensagens: faixa(de, ate),
    menor: de,
    ...extra,
  });
  const posicoes = (j: Janela) => [j.acima, ids(j.mensagens).length, j.abaixo, j.destacada];

  test("older pages push the newest out past the limit, and newer pages read them again, pushing the oldest out", () => {
    let j = janela(201, 300);
    j = comAntigas(j, faixa(141, 200), 120);
    expect(ids(j.mensagens)).toEqual(ids(faixa(141, 260)));
    expect(posicoes(j)).toEqual([0, 120, 40, true]);
    expect(j.menor).toBe(141);
    // Scrolling down again: a full newer page keeps the window detached, a short one reaches the newest.
    j = comNovas(j, faixa(261, 300), 40, 120);
    expect(ids(j.mensagens)).toEqual(ids(faixa(181, 300)));
    expect(posicoes(j)).toEqual([40, 120, 0, true]);
    j = comNovas(j, [], 40, 120);
    expect(posicoes(j)).toEqual([40, 120, 0, false]);
    expect(j.menor).toBe(141);
  });

  test("the newest page read again keeps the window bounded: glued to the bottom the oldest go, else the newest", () => {
    const j = janela(1, 100, { mensagens: [...faixa(1, 100), pendente("p")] });
    const resposta = [...faixa(41, 105), pendente("p")];
    const noFim = aparar(comMaisNovas(j, resposta, 65, true), true, 80);
    expect(ids(noFim.mensagens)).toEqual([...ids(faixa(27, 105)), "p"]);
    expect(noFim.acima).toBe(26);
    const acima = aparar(comMaisNovas(j, resposta, 65, false), false, 80);
    expect(ids(acima.mensagens)).toEqual(ids(faixa(1, 80)));
    expect(posicoes(acima)).toEqual([0, 80, 25, true]);
    // A detached window reads its own range again: what is above the range read stays.
    const d = janela(1, 50, { destacada: true, abaixo: 55 });
    const r = comMaisNovas(d, [m(49, { content: "editada" }), m(50)], 2, false, 50);
    expect(ids(r.mensagens)).toEqual(ids(faixa(1, 50)));
    expect(r.mensagens[48].content).toBe("editada");
    expect(r.mensagens[0]).toBe(d.mensagens[0]);
  });

  test("read afresh elsewhere, the rows keep the count of the messages met", () => {
    const j = janela(101, 200, { acima: 50, abaixo: 30, destacada: true });
    const fim = emOutroLugar(j, faixa(271, 330), false);
    expect(posicoes(fim)).toEqual([120, 60, 0, false]);
    const volta = emOutroLugar(j, faixa(21, 80), true, 0);
    expect(posicoes(volta)).toEqual([0, 60, 120, true]);
    expect(volta.menor).toBe(21);
  });
});
