// The service client against the real local service: URLs, headers and bodies, errors, answers and time-outs.
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { controle, limparPedidos, pedidos, regra, soltarRegras } from "../testes/apoio";
import { ApiError, montarUrl, origemDaApi, requisicao, servico, esquecerSessao, gravarSessao } from ".";
import { enviarPedido } from "./pedido";

beforeEach(async () => {
  await gravarSessao(await controle("POST", "sessoes", { deviceId: "aparelho-teste" }));
  await limparPedidos();
});
afterEach(async () => {
  await soltarRegras();
  await esquecerSessao();
});

const falha = (p: Promise<unknown>) =>
  p.then(
    () => {
      throw new Error("deveria ter falhado");
    },
    (e) => e,
  );

test("montarUrl drops empty query entries and encodes the rest", () => {
  const casos: [Parameters<typeof montarUrl>[1], string][] = [
    [undefined, ""],
    [{ cursor: null, limit: 500 }, "?limit=500"],
    [{ a: undefined, b: "", c: null }, ""],
    [{ q: "ana & bruno", "k=1": "ç/?" }, "?q=ana%20%26%20bruno&k%3D1=%C3%A7%2F%3F"],
    [{ verdade: true, zero: 0 }, "?verdade=true&zero=0"],
  ];
  for (const [consulta, fim] of casos) expect(montarUrl("/v1/x", consulta)).toBe(origemDaApi + "/v1/x" + fim);
});

test("paths, queries, headers and bodies as the service receives them", async () => {
  await servico.sync(null);
  await servico.conversas.ajustes("cnv-ana", { isMuted: true });
  await servico.historico.pedir();
  await servico.buscarUsuarios("ana");
  await falha(servico.conversas.obter("cnv/../x"));
  await servico.privacidade.gravar("groupAdd", "NOBODY", [], []);
  await servico.qr.iniciar({ deviceId: "aparelho-teste", deviceName: "PC", platform: "desktop" });
  const lista = await pedidos();
  const [sync, ajustes, pedir, busca, obter, privacidade, qr] = lista;

  expect(sync).toMatchObject({ metodo: "GET", caminho: "/v1/sync", query: { limit: "500" }, corpo: null });
  expect(sync.query).not.toHaveProperty("cursor");
  expect(sync.cabecalhos).toMatchObject({ accept: "application/json", contentType: null });
  expect(sync.cabecalhos.autorizacao).toMatch(/^Bearer #[0-9a-f]{16}$/);
  expect(ajustes).toMatchObject({ metodo: "PATCH", corpo: { isMuted: true } });
  expect(ajustes.cabecalhos.contentType).toBe("application/json");
  expect(pedir).toMatchObject({ metodo: "POST", caminho: "/v1/history/request", corpo: {} });
  expect(pedir.cabecalhos.contentType).toBe("application/json");
  expect(busca.query).toEqual({ q: "ana", limit: "20" });
  expect(obter.caminho).toBe("/v1/conversations/cnv%2F..%2Fx");
  expect(privacidade.caminho).toBe("/v1/me/privacy/groupAdd");
  expect(qr.cabecalhos.autorizacao).toBeNull();
  expect(qr.corpo).toEqual({ device: { deviceId: "aparelho-teste", deviceName: "PC", platform: "desktop" } });

  await servico.mensagens.apagar("pub-inexistente", "me").catch(() => {});
  const [apagar] = (await pedidos()).slice(-1);
  expect(apagar).toMatchObject({ metodo: "DELETE", query: { scope: "me" }, corpo: null });
  expect(apagar.cabecalhos.contentType).toBeNull();
});

describe("failed answers", () => {
  test.each([
    [{ status: 429, code: "RATE_LIMITED", message: "Calma", details: { reason: "SLOW_MODE", retryIn: 3 } },
      { code: "RATE_LIMITED", message: "Calma", status: 429, details: { reason: "SLOW_MODE", retryIn: 3 } }],
    [{ status: 403, code: "NOT_ADMIN", message: "" }, { code: "NOT_ADMIN", message: "Erro", status: 403, details: {} }],
    [{ status: 500 }, { code: "INTERNAL", message: "Erro 500", status: 500, details: {} }],
    [{ status: 503, corpo: "<html>fora do ar</html>" }, { code: "INTERNAL", message: "Erro 503", status: 503 }],
    [{ status: 404 }, { code: "HTTP_ERROR", message: "Erro 404", status: 404, details: {} }],
    [{ status: 302 }, { code: "HTTP_ERROR", message: "Erro 302", status: 302 }],
  ])("%o", async (resposta, esperado) => {
    await regra({ acao: "falhar", caminho: "/v1/folders", ...resposta });
    const e = await falha(servico.pastas());
    expect(e).toBeInstanceOf(ApiError);
    expect(e).toMatchObject({ name: "ApiError", rede: false, ...esperado });
  });

  test("the service's own refusal keeps its envelope", async () => {
    const e = await falha(servico.conversas.obter("cnv-nao-existe"));
    expect(e).toMatchObject({ code: "NOT_FOUND", status: 404 });
  });
});

test("204 and empty bodies resolve with nothing; a 2xx body that is not JSON fails", async () => {
  expect(await servico.conversas.rascunho("cnv-ana", "oi")).toBeUndefined(); // 204
  await regra({ acao: "falhar", caminho: "/v1/folders", status: 200, corpo: "" });
  expect(await servico.pastas()).toBeUndefined();
  await regra({ acao: "falhar", caminho: "/v1/folders", status: 200, corpo: "<html>portal</html>" });
  expect(await falha(servico.pastas())).toBeInstanceOf(SyntaxError);
});

test("no answer: TIMEOUT when the time ran out, NETWORK otherwise", async () => {
  await regra({ acao: "segurar", caminho: "/v1/me" });
  const inicio = Date.now();
  const e = await falha(requisicao.get("/v1/me", undefined, { timeoutMs: 200 }));
  expect(e).toMatchObject({ code: "TIMEOUT", message: "Sem conexão com o servidor", status: 0, rede: true });
  expect(Date.now() - inicio).toBeLessThan(2000);
  // Still held, so that the service can only see it cancelled (released, it would be answered).
  await expect.poll(async () => (await pedidos()).find((p) => p.caminho === "/v1/me")?.cancelado).toBe(true);
  await soltarRegras();

  await regra({ acao: "cortar", caminho: "/v1/me" });
  expect(await falha(servico.eu())).toMatchObject({ code: "NETWORK", status: 0, rede: true });
  expect(await falha(enviarPedido("GET", "http://localhost:1/v1/me", undefined, null))).toMatchObject({
    code: "NETWORK",
  });
});

test("an authenticated call without a session sends nothing", async () => {
  await esquecerSessao();
  await limparPedidos();
  expect(await falha(servico.eu())).toMatchObject({ code: "UNAUTHENTICATED", message: "Sem sessão", status: 401 });
  expect(await pedidos()).toEqual([]);
});
