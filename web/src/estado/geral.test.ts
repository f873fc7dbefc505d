import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  atualizarPresencas, devolverLinhasMudadas, estadoGeral, limparDigitando, marcarDigitando, marcarMudanca, meuId,
  tomarLinhasMudadas, varrerDigitando,
} from "./geral";

function contarAvisos() {
  let n = 0;
  const parar = estadoGeral.subscribe(() => n++);
  return { get n() { return n; }, parar };
}

describe("marcarMudanca", () => {
  test.each([
    [{}, 1, {}],
    [{ conversas: true }, 1, {}],
    [{ conversas: false, mensagens: ["a", "a"] }, 0, { a: 2 }],
    [{ mensagens: ["a", "b"] }, 1, { a: 1, b: 1 }],
    [{ conversas: false, mensagens: [] }, 0, {}],
  ])("%o", (argumento, maisConversas, maisMensagens) => {
    const antes = estadoGeral.get();
    const avisos = contarAvisos();
    marcarMudanca(argumento);
    avisos.parar();
    const depois = estadoGeral.get();
    expect(depois.versaoConversas - antes.versaoConversas).toBe(maisConversas);
    for (const [id, n] of Object.entries(maisMensagens)) {
      expect(depois.versaoMensagens[id] - (antes.versaoMensagens[id] ?? 0)).toBe(n);
    }
    expect(avisos.n).toBe(1); // one store update for both counters
  });
});

describe("list changes gathered for the next read", () => {
  const nomes = (s: ReadonlySet<string> | null) => (s === null ? null : [...s].sort());
  test.each([
    ["named changes add up", [{ linhas: ["a"] }, { conversas: true, linhas: ["b", "a"] }], ["a", "b"]],
    ["a change naming none means the whole list", [{ linhas: ["a"] }, {}], null],
    ["and stays so whatever comes after", [{}, { linhas: ["a"] }], null],
    ["message-only changes leave the list alone", [{ conversas: false, mensagens: ["a"], linhas: ["x"] }], []],
    ["an empty list of names names nothing", [{ linhas: [] }], []],
  ] as const)("%s", (_, mudancas, esperado) => {
    tomarLinhasMudadas();
    for (const m of mudancas) marcarMudanca(m);
    expect(nomes(tomarLinhasMudadas())).toEqual(esperado);
    expect(nomes(tomarLinhasMudadas())).toEqual([]); // taking starts anew
  });

  test("changes given back join those gathered since", () => {
    tomarLinhasMudadas();
    marcarMudanca({ linhas: ["a"] });
    const tomadas = tomarLinhasMudadas();
    marcarMudanca({ linhas: ["b"] });
    devolverLinhasMudadas(tomadas);
    expect(nomes(tomarLinhasMudadas())).toEqual(["a", "b"]);
    marcarMudanca({ linhas: ["c"] });
    devolverLinhasMudadas(null);
    expect(tomarLinhasMudadas()).toBeNull();
  });
});

describe("typing", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    estadoGeral.set({ digitando: {} });
  });
  afterEach(() => vi.useRealTimers());

  test("an indicator lasts 5 s from its last typing:start", () => {
    marcarDigitando("c1", "u1", "Ana");
    marcarDigitando("c1", "u2", "Bruno");
    vi.setSystemTime(1_003_000);
    marcarDigitando("c1", "u1", "Ana"); // renewed
    varrerDigitando(1_004_999);
    expect(Object.keys(estadoGeral.get().digitando.c1)).toEqual(["u1", "u2"]);
    varrerDigitando(1_005_000);
    expect(estadoGeral.get().digitando.c1).toEqual({ u1: { nome: "Ana", ate: 1_008_000 } });
    varrerDigitando(1_008_000);
    expect(estadoGeral.get().digitando).toEqual({ c1: {} }); // the conversation stays, empty
  });

  test("the sweep runs every second from the moment the script loads, writing only when something went", async () => {
    vi.resetModules(); // a fresh copy of the module, whose timer runs on the fake clock
    const g = await import("./geral");
    g.marcarDigitando("c1", "u1", "Ana");
    let n = 0;
    const parar = g.estadoGeral.subscribe(() => n++);
    vi.advanceTimersByTime(4000);
    expect(n).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(n).toBe(1);
    expect(g.estadoGeral.get().digitando.c1).toEqual({});
    parar();
  });

  test("limparDigitando removes one entry and leaves the store alone when there is none", () => {
    marcarDigitando("c1", "u1", "Ana");
    marcarDigitando("c1", "u2", "Bruno");
    limparDigitando("c1", "u1");
    expect(Object.keys(estadoGeral.get().digitando.c1)).toEqual(["u2"]);
    const avisos = contarAvisos();
    limparDigitando("c1", "u1");
    limparDigitando("c9", "u1");
    expect(avisos.n).toBe(0);
    avisos.parar();
  });
});

test("presences: later records of the same user win", () => {
  atualizarPresencas([
    { userId: "u1", online: true, lastSeenAt: null },
    { userId: "u2", online: false, lastSeenAt: "2026-12-01T10:00:00.000Z" },
    { userId: "u1", online: false, lastSeenAt: "2026-12-01T11:00:00.000Z" },
  ]);
  expect(estadoGeral.get().presenca.u1).toEqual({ userId: "u1", online: false, lastSeenAt: "2026-12-01T11:00:00.000Z" });
  expect(estadoGeral.get().presenca.u2.online).toBe(false);
});

test("meuId is empty while nobody is signed in", () => {
  expect(meuId()).toBe("");
  estadoGeral.set({ eu: { id: "usr-demo", name: "Você" } });
  expect(meuId()).toBe("usr-demo");
  estadoGeral.set({ eu: null });
  expect(meuId()).toBe("");
});

test("the initial state", () => {
  const { digitando, presenca, versaoConversas, versaoMensagens, ...resto } = estadoGeral.get();
  void [digitando, presenca, versaoConversas, versaoMensagens];
  expect(resto).toEqual({
    fase: "iniciando", eu: null, avisoSaida: null, erroDoCofre: null, aberta: null, focada: true, conexao: "desconectado",
    sincronizando: false, historico: "nada", aoVivo: {}, vistas: {}, versaoPastas: 0,
  });
});
