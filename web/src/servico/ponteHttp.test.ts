// The page's side of the HTTP fetch bridge protocol, against a stand-in bridge that forwards to the local service.
import "../testes/apoio";
import { mensagens } from "../testes/ponteHttpDeTeste";
import { afterEach, expect, test } from "vitest";
import { controle, limparPedidos, pedidos, regra, soltarRegras } from "../testes/apoio";
import { esquecerSessao, gravarSessao, requisicao, servico } from ".";

afterEach(async () => {
  await soltarRegras();
  await esquecerSessao();
  await limparPedidos();
  mensagens.length = 0;
});

test("a call goes through the bridge: headers as pairs, the body in base64, the answer read in pieces", async () => {
  await gravarSessao(await controle("POST", "sessoes", { deviceId: "ponte" }));
  const texto = "ação ".repeat(20_000); // several pieces, and multi-byte characters across their borders
  const r = await servico.traducao.traduzir(texto, "en");
  expect(r.text).toBe("[en] " + texto);

  const [iniciar, enviar, ...resto] = mensagens;
  expect(iniciar).toMatchObject({ op: "iniciar", metodo: "POST", url: expect.stringMatching(/\/v1\/translate$/), enviar: true });
  expect(iniciar.cabecalhos.map(([k]: string[]) => k)).toEqual(["Accept", "Content-Type", "Authorization"]);
  expect(JSON.parse(Buffer.from(iniciar.corpo, "base64").toString("utf8"))).toEqual({ text: texto, to: "en" });
  expect(enviar).toEqual({ op: "enviar", id: expect.any(Number) });
  expect(resto.length).toBeGreaterThan(2);
  expect(resto.every((m) => m.op === "ler" && m.id === enviar.id)).toBe(true);

  mensagens.length = 0;
  await servico.conversas.rascunho("cnv-ana", "oi"); // 204
  expect(mensagens.map((m) => m.op)).toEqual(["iniciar", "enviar", "ler"]);
  mensagens.length = 0;
  await servico.eu();
  expect(mensagens[0].corpo).toBeNull();
});

test("a time-out before the headers cancels the request at the bridge", async () => {
  await gravarSessao(await controle("POST", "sessoes", { deviceId: "ponte" }));
  await regra({ acao: "segurar", caminho: "/v1/me" });
  await expect(requisicao.get("/v1/me", undefined, { timeoutMs: 150 })).rejects.toMatchObject({ code: "TIMEOUT" });
  expect(mensagens.map((m) => m.op)).toEqual(["iniciar", "enviar", "ler", "cancelar"]); // the read rides with the send
  await expect.poll(async () => (await pedidos()).find((p) => p.caminho === "/v1/me")?.cancelado).toBe(true);
});

test("a URL the bridge refuses becomes NETWORK", async () => {
  const { enviarPedido } = await import("./pedido");
  await expect(enviarPedido("GET", "http://exemplo.invalido/v1/me", undefined, null)).rejects.toMatchObject({
    code: "NETWORK",
  });
  expect(mensagens.map((m) => m.op)).toEqual(["iniciar"]);
});

test("the bridge is told which calls may be sent again on a new connection", async () => {
  await gravarSessao(await controle("POST", "sessoes", { deviceId: "ponte" }));
  const casos: [string, () => Promise<unknown>, boolean][] = [
    ["GET", () => servico.eu(), true],
    ["PUT", () => servico.conversas.rascunho("cnv-ana", "oi"), true],
    ["DELETE", () => servico.mensagens.apagar("nao-existe", "me"), true],
    ["a send, with its client message id", () =>
      servico.conversas.enviar({ clientMessageId: "cm-ponte-1", conversationId: "cnv-ana", type: "TEXT", content: "oi", replyToMessageId: null } as any), true],
    ["a read mark", () => servico.conversas.lida("cnv-ana", 1), true],
    ["any other POST", () => servico.traducao.traduzir("oi", "en"), false],
    ["PATCH", () => servico.conversas.ajustes("cnv-ana", { isMuted: false }), false],
  ];
  // What the service answers is beside the point (other files of the run may have changed the seeded
  // conversations): only what the bridge was told is checked.
  for (const [nome, chamar, repetivel] of casos) {
    mensagens.length = 0;
    await chamar().catch(() => {});
    expect(mensagens[0], nome).toMatchObject({ op: "iniciar", repetivel });
  }
});
