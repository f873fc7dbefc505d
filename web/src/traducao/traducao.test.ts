// Translation against the local service: languages loaded once, the cache of 400 in local storage, the target
// language, and the texts of its failures.
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { controle, pedidos, limparPedidos, regra, soltarRegras } from "../testes/apoio";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../servico";
import {
  CACHE, INDISPONIVEL, LIMITE_DIARIO, carregarIdiomas, definirIdioma, estadoTraducao, guardarNoCache,
  idiomaDaTraducao, idiomaDoSistema, opcoesDeIdioma, textoTraduzivel, traduzirMensagem, verOriginal,
} from "./index";

const guardado = new Map<string, string>();
(globalThis as any).localStorage = {
  getItem: (k: string) => guardado.get(k) ?? null,
  setItem: (k: string, v: string) => void guardado.set(k, String(v)),
  removeItem: (k: string) => void guardado.delete(k),
};

const traducoes = async () => (await pedidos()).filter((p) => p.caminho === "/v1/translate");

beforeEach(async () => {
  guardado.clear();
  estadoTraducao.set({ ligada: null, idiomas: [], abertas: {}, traduzindo: {} });
  await controle("POST", "reiniciar");
  await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
  await limparPedidos();
});
afterEach(async () => {
  await soltarRegras();
  await esquecerSessao();
});

describe("what is translatable", () => {
  const enquete = JSON.stringify({ question: "Onde?", options: [{ id: "1", text: "Praia" }, { id: "2", text: "Serra" }] });
  test.each([
    ["text, trimmed", { type: "TEXT", content: "  Olá  " }, "Olá"],
    ["a caption", { type: "IMAGE", content: "A mesa" }, "A mesa"],
    ["empty text", { type: "TEXT", content: "  " }, null],
    ["a poll: question and options on lines", { type: "POLL", content: enquete }, "Onde?\nPraia\nSerra"],
    ["a poll that is not JSON", { type: "POLL", content: "Onde?" }, null],
    ["a sticker", { type: "STICKER", content: "{}" }, null],
    ["a location", { type: "LOCATION", content: "x" }, null],
    ["a contact", { type: "CONTACT", content: "x" }, null],
    ["a system line", { type: "SYSTEM", content: "x" }, null],
    ["deleted", { type: "TEXT", content: "x", deletedAt: "y" }, null],
    ["view-once", { type: "IMAGE", content: "x", viewOnce: true }, null],
    ["unavailable", { type: "TEXT", content: "x", unavailable: true }, null],
  ])("%s", (_n, m, texto) => {
    expect(textoTraduzivel(m)).toBe(texto);
  });
});

describe("languages", () => {
  test("concurrent callers share one request; once known, nothing more is asked", async () => {
    await Promise.all([carregarIdiomas(), carregarIdiomas()]);
    await carregarIdiomas();
    expect(estadoTraducao.get().ligada).toBe(true);
    expect(estadoTraducao.get().idiomas.map((i) => i.code)).toEqual(["pt", "en", "es"]);
    expect((await pedidos()).filter((p) => p.caminho === "/v1/translate/languages")).toHaveLength(1);
  });

  test("a failed request is tried again at the next call", async () => {
    await regra({ acao: "falhar", caminho: "/v1/translate/languages", status: 500, vezes: 1 });
    await carregarIdiomas();
    expect(estadoTraducao.get().ligada).toBeNull();
    await carregarIdiomas();
    expect(estadoTraducao.get().ligada).toBe(true);
  });

  test("the chosen language, the system's, and the row's choices", () => {
    const sistema = idiomaDoSistema();
    expect(sistema).toMatch(/^[a-z]+$/);
    expect(idiomaDaTraducao()).toBe(sistema);
    estadoTraducao.set({ abertas: { k: { text: "x", from: "pt", to: "en" } } });
    definirIdioma("es");
    expect([guardado.get("traducao.idioma"), idiomaDaTraducao(), estadoTraducao.get().abertas]).toEqual(["es", "es", {}]);
    estadoTraducao.set({ abertas: { k: { text: "x", from: "pt", to: "es" } } });
    definirIdioma(null);
    expect([guardado.has("traducao.idioma"), idiomaDaTraducao(), estadoTraducao.get().abertas]).toEqual([false, sistema, {}]);
    expect(opcoesDeIdioma([{ code: "pt", name: "Português" }, { code: "en", name: "Inglês" }], "en")).toEqual([
      { code: "pt", rotulo: "Português" }, { code: "en", rotulo: "Inglês (sistema)" },
    ]);
    expect(opcoesDeIdioma([], "fr")).toEqual([{ code: "fr", rotulo: "FR (sistema)" }]);
  });
});

describe("translating", () => {
  const m = { key: "usr-ana:c1", id: 1012, type: "TEXT", content: "Oi! Tudo bem?" };

  test("asks once per message and language, then shows it from the cache; Ver original hides it", async () => {
    definirIdioma("en");
    expect(await traduzirMensagem(m)).toBeNull();
    expect(estadoTraducao.get().abertas[m.key]).toEqual({ text: "[en] Oi! Tudo bem?", from: "pt", to: "en" });
    expect(estadoTraducao.get().traduzindo).toEqual({});
    expect((await traducoes()).map((p) => p.corpo)).toEqual([{ text: "Oi! Tudo bem?", to: "en", messageId: 1012 }]);
    verOriginal(m.key);
    expect(estadoTraducao.get().abertas).toEqual({});
    expect(await traduzirMensagem(m)).toBeNull();
    expect(estadoTraducao.get().abertas[m.key]?.text).toBe("[en] Oi! Tudo bem?");
    expect(await traducoes()).toHaveLength(1);
    expect(Object.keys(JSON.parse(guardado.get(CACHE)!))).toEqual(["usr-ana:c1|en"]);

    definirIdioma("es");
    await traduzirMensagem({ key: "local", type: "TEXT", content: "Oi" });
    expect((await traducoes())[1].corpo).toEqual({ text: "Oi", to: "es" });
  });

  test("with 400 entries in the cache a new translation drops the oldest", async () => {
    definirIdioma("en");
    let cache = {};
    for (let i = 0; i < 400; i++) cache = guardarNoCache(cache, `k${i}|en`, { text: `t${i}`, from: "pt", to: "en" });
    guardado.set(CACHE, JSON.stringify(cache));
    await traduzirMensagem(m);
    const chaves = Object.keys(JSON.parse(guardado.get(CACHE)!));
    expect(chaves).toHaveLength(400);
    expect(chaves[0]).toBe("k1|en");
    expect(chaves[399]).toBe("usr-ana:c1|en");
  });

  test.each([
    ["the daily limit", { status: 429, code: "RATE_LIMITED", details: { reason: "DAILY_LIMIT" } }, LIMITE_DIARIO, true],
    ["translation switched off", { status: 400, code: "FEATURE_UNAVAILABLE" }, INDISPONIVEL, false],
    ["another failure", { status: 403, code: "FORBIDDEN", message: "Proibido" }, null, true],
  ])("%s", async (_n, falha, texto, continuaLigada) => {
    estadoTraducao.set({ ligada: true });
    await regra({ acao: "falhar", caminho: "/v1/translate", ...falha });
    const r = await traduzirMensagem(m);
    if (texto) expect(r).toBe(texto);
    else expect(r).toEqual(expect.any(String));
    expect(estadoTraducao.get().ligada).toBe(continuaLigada);
    expect(estadoTraducao.get().traduzindo).toEqual({});
    expect(estadoTraducao.get().abertas).toEqual({});
  });

  test("a sticker asks nothing", async () => {
    expect(await traduzirMensagem({ key: "s", type: "STICKER", content: "{}" })).toBeNull();
    expect(await traducoes()).toEqual([]);
  });
});
