// The real-time channel against the real local service: a message from another user ingested with its
// delivered receipt, read receipts over the channel and over REST, refused handshakes, revocation.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { io, type Socket } from "socket.io-client";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { contaAberta, nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { ate, dormir, ultimo } from "../testes/esperas";
import { avisos } from "../estado/avisos";
import { estadoGeral } from "../estado/geral";
import { servico } from "../servico";
import { origemDaApi } from "../servico/origem";
import { definirIdDoAparelho, gravarSessao, type Autenticacao } from "../servico/sessao";
import { abrirConta, encerrarSessao, TEXTO_RECUSADA } from "../conta/conta";
import { TEXTO_REVOGADA } from "./eventos";
import { agendarEntregue, agendarLida } from "./recibos";
import { sincronizar } from "./sincronia";
import { emitirComResposta } from "./tempoReal";

let ana: Socket | null = null;
const recebidosPelaAna: [string, any][] = [];

beforeEach(async () => {
  await encerrarSessao();
  await controle("POST", "reiniciar");
  reiniciarNativo();
  definirIdDoAparelho("aparelho-de-teste");
  recebidosPelaAna.length = 0;
});
afterEach(async () => {
  vi.useRealTimers();
  ana?.disconnect();
  ana = null;
  await soltarRegras();
  await encerrarSessao();
});

async function entrar(): Promise<Autenticacao> {
  const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
  await gravarSessao(auth);
  await abrirConta(auth.user);
  await ate(() => estadoGeral.get().conexao === "conectado" && !estadoGeral.get().sincronizando, 8000, "o canal");
  return auth;
}

async function conectarAna(): Promise<void> {
  const { accessToken } = await controle<Autenticacao>("POST", "sessoes", { usuario: "usr-ana", deviceId: "celular-ana" });
  ana = io(origemDaApi, { transports: ["websocket"], auth: { token: accessToken } });
  ana.onAny((evento, dados) => recebidosPelaAna.push([evento, dados]));
  await new Promise<void>((ok, falha) => {
    ana!.once("connect", () => ok());
    ana!.once("connect_error", falha);
  });
}

const recibosDaAna = (evento: string) =>
  recebidosPelaAna.filter(([e, d]) => e === evento && d.userId === "usr-demo").map(([, d]) => d);

describe("channel", () => {
  test("a message from another user is ingested as socket, its delivered receipt goes out and the badge follows", async () => {
    await entrar();
    await conectarAna();
    const total = ultimo(nativoFalso.selos);
    const m = await controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: "Chegou?" });
    await ate(() => [...contaAberta().mensagens.values()].some((x) => x.id === m.id), 5000, "a mensagem no banco");
    const ingestao = nativoFalso.chamadas.filter(([n, a]) => n === "ingerir" && a.fonte === "socket");
    expect(ingestao).toHaveLength(1);
    expect(ingestao[0][1]).toMatchObject({ eu: "usr-demo", msgs: [{ id: m.id, content: "Chegou?" }] });
    await ate(() => recibosDaAna("message:delivered").length > 0, 3000, "o recibo de entrega");
    expect(recibosDaAna("message:delivered")).toEqual([
      { userId: "usr-demo", conversationId: "cnv-ana", deliveredUpToId: m.id },
    ]);
    await ate(() => ultimo(nativoFalso.selos) === (total ?? 0) + 1, 3000, "o selo");
  });

  test("each connect subscribes to the presence of the direct-chat peers", async () => {
    await controle("POST", "config", { online: ["usr-bruno"] });
    await entrar();
    await ate(() => Object.keys(estadoGeral.get().presenca).length === 3, 3000, "as presenças");
    expect(Object.keys(estadoGeral.get().presenca).sort()).toEqual(["usr-ana", "usr-bruno", "usr-padaria"]);
    expect(estadoGeral.get().presenca["usr-bruno"].online).toBe(true);
    expect(estadoGeral.get().presenca["usr-ana"].online).toBe(false);
  });

  test("read receipts: debounced to the highest id over the channel; nothing below a confirmed mark", async () => {
    await entrar();
    await conectarAna();
    agendarLida("cnv-ana", 5000);
    agendarLida("cnv-ana", 5001);
    await ate(() => recibosDaAna("message:read").length > 0, 3000, "o recibo de leitura");
    await dormir(700);
    expect(recibosDaAna("message:read")).toEqual([
      { userId: "usr-demo", conversationId: "cnv-ana", readUpToId: 5001, upToId: 5001 },
    ]);
    expect(recibosDaAna("message:delivered").map((d) => d.deliveredUpToId)).toEqual([5001]);
    agendarLida("cnv-ana", 5000);
    await dormir(700);
    expect(recibosDaAna("message:read")).toHaveLength(1);
  });

  test("delivered receipts due during a sync run wait for its end and go once, with the highest id", async () => {
    await entrar();
    await conectarAna();
    await regra({ acao: "segurar", caminho: "/v1/sync", ms: 1500 });
    const corrida = sincronizar();
    agendarEntregue("cnv-ana", 5001);
    await dormir(600); // the debounce ran out while the run applies its pages
    agendarEntregue("cnv-ana", 5003);
    await dormir(600);
    expect(recibosDaAna("message:delivered")).toEqual([]);
    await corrida;
    await ate(() => recibosDaAna("message:delivered").length > 0, 3000, "a entrega");
    await dormir(500);
    expect(recibosDaAna("message:delivered").map((d) => d.deliveredUpToId)).toEqual([5003]);
  });

  test("with the channel down a read receipt goes over REST and a delivered one waits for the next connect", async () => {
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    await gravarSessao(auth);
    await conectarAna();
    await controle("DELETE", "pedidos");
    agendarLida("cnv-ana", 5000);
    agendarEntregue("cnv-ana", 5002);
    await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/conversations/cnv-ana/read"), 3000, "a leitura por REST");
    await dormir(400);
    const leituras = (await pedidos()).filter((p) => p.caminho === "/v1/conversations/cnv-ana/read");
    expect(leituras.map((p) => [p.corpo, p.status])).toEqual([[{ lastReadMessageId: 5000 }, 204]]);
    expect(recibosDaAna("message:delivered")).toEqual([]);

    await abrirConta(auth.user); // connects: the pending delivered receipt goes out
    await ate(() => recibosDaAna("message:delivered").some((d) => d.deliveredUpToId === 5002), 4000, "a entrega");
  });

  test("the service's revocation of this session signs out; another session's revocation is ignored", async () => {
    const auth = await entrar();
    await controle("POST", "eventos", { evento: "session:revoked", dados: { sessionId: "outra-sessao" } });
    await controle("POST", "eventos", { evento: "session:revoked", dados: {} });
    await dormir(300);
    expect(estadoGeral.get().fase).toBe("pronto");
    await controle("POST", "sessoes/revogar", { sessionId: auth.sessionId });
    await ate(() => estadoGeral.get().fase === "login", 5000, "a saída");
    expect(estadoGeral.get().avisoSaida).toBe(TEXTO_REVOGADA);
    expect(nativoFalso.contas.has("usr-demo")).toBe(false);
    expect(estadoGeral.get().conexao).toBe("desconectado");
  });

  test("the service's events reach the store and the page state", async () => {
    await entrar();
    nativoFalso.chamadas.length = 0;
    const evento = (nome: string, dados: unknown) => controle("POST", "eventos", { evento: nome, dados });
    const casos: [string, unknown, [string, unknown] | null][] = [
      ["message:read", { userId: "usr-demo", conversationId: "cnv-ana", readUpToId: 1003, upToId: 1003 },
        ["minha_leitura", { conversa: "cnv-ana", ate: 1003, eu: "usr-demo" }]],
      ["message:read", { userId: "usr-ana", conversationId: "cnv-ana", readUpToId: 1004, upToId: 1004 },
        ["ajustar_conversa", { id: "cnv-ana", patch: { readUpToId: 1004, deliveredUpToId: 1004 } }]],
      ["message:delivered", { userId: "usr-ana", conversationId: "cnv-ana", deliveredUpToId: 1005 },
        ["ajustar_conversa", { id: "cnv-ana", patch: { deliveredUpToId: 1005 } }]],
      ["message:delivered", { userId: "usr-demo", conversationId: "cnv-ana", deliveredUpToId: 1005 }, null],
      ["draft:updated", { conversationId: "cnv-bruno", draft: { text: "quase" } },
        ["ajustar_conversa", { id: "cnv-bruno", patch: { draft: { text: "quase" } } }]],
      ["draft:updated", { conversationId: "cnv-bruno" }, ["ajustar_conversa", { id: "cnv-bruno", patch: { draft: null } }]],
      ["conversation:cleared", { conversationId: "cnv-bruno", upToId: 1007 }, ["limpar_ate", { conversa: "cnv-bruno", ate: 1007 }]],
      ["reaction:added", { messageId: 1001, reactions: [{ reaction: "👍", count: 1 }] },
        ["reacoes", { id: 1001, reacoes: [{ reaction: "👍", count: 1 }] }]],
      ["message:deleted", { conversationId: "cnv-ana", messageId: 1002 },
        ["apagada", { conversa: "cnv-ana", id: 1002, escopo: "everyone", quando: expect.any(String) }]],
      ["message:deleted", { conversationId: "cnv-ana", messageId: 1002, scope: "me" },
        ["apagada", { conversa: "cnv-ana", id: 1002, escopo: "me", quando: expect.any(String) }]],
    ];
    for (const [nome, dados, esperado] of casos) {
      nativoFalso.chamadas.length = 0;
      await evento(nome, dados);
      await dormir(150);
      const feitas = nativoFalso.chamadas.filter(([n]) => !["total_nao_lidas", "selo"].includes(n));
      expect([nome, feitas[0] ?? null]).toEqual([nome, esperado]);
    }

    await evento("typing:start", { conversationId: "cnv-ana", userId: "usr-ana", name: "Ana" });
    await evento("typing:start", { conversationId: "cnv-ana", userId: "usr-demo", name: "Eu" });
    await ate(() => !!estadoGeral.get().digitando["cnv-ana"]?.["usr-ana"]);
    expect(Object.keys(estadoGeral.get().digitando["cnv-ana"])).toEqual(["usr-ana"]);
    await evento("typing:stop", { conversationId: "cnv-ana", userId: "usr-ana" });
    await ate(() => !estadoGeral.get().digitando["cnv-ana"]?.["usr-ana"]);

    const pastas = estadoGeral.get().versaoPastas;
    await evento("folders:changed", {});
    await evento("location:live", { messageId: 1009, live: { latitude: 1, longitude: 2, until: null, stoppedAt: null } });
    await evento("presence:update", { userId: "usr-bruno", online: true, lastSeenAt: null });
    await evento("join-request:new", {});
    await evento("join-request:declined", {});
    await ate(() => estadoGeral.get().versaoPastas === pastas + 1 && !!estadoGeral.get().aoVivo[1009]
      && estadoGeral.get().presenca["usr-bruno"]?.online === true);
    const textos = avisos.get().lista.map((a) => a.texto);
    expect(textos).toContain("Alguém pediu para entrar no grupo. Aprove pelo celular.");
    expect(textos).toContain("Seu pedido para entrar no grupo foi recusado.");

    // A conversation that the store does not know is fetched once; a removal that the service confirms is a leave.
    contaAberta().conversas.delete("cnv-padaria");
    await controle("POST", "mensagens", { conversationId: "cnv-padaria", senderId: "usr-padaria", content: "Pão" });
    await ate(() => contaAberta().conversas.has("cnv-padaria"), 3000, "a conversa que faltava");
    await controle("POST", "membros/remover", { conversationId: "cnv-familia", userId: "usr-demo" });
    await ate(() => !!contaAberta().conversas.get("cnv-familia")?.leftAt, 3000, "a saída do grupo");
  });

  test("a handshake refused for the token refreshes it and reconnects; refused as revoked signs out", async () => {
    await controle("POST", "canal/recusar", { mensagem: "TOKEN_EXPIRED", vezes: 1 });
    await entrar();
    expect((await pedidos()).filter((p) => p.caminho === "/v1/auth/refresh")).toHaveLength(1);

    await encerrarSessao();
    await controle("POST", "canal/recusar", { mensagem: "SESSION_REVOKED", vezes: 1 });
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    await gravarSessao(auth);
    await abrirConta(auth.user);
    await ate(() => estadoGeral.get().fase === "login", 5000, "a saída");
    expect(estadoGeral.get().avisoSaida).toBe(TEXTO_RECUSADA);
  });

  test("four refused tokens in a row: reconnects 0.2 s after the first three refreshes and 10 s after the fourth", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await controle("POST", "canal/recusar", { mensagem: "TOKEN_EXPIRED", vezes: 4 });
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    await gravarSessao(auth);
    await abrirConta(auth.user);
    const renovacoes = async () =>
      (await pedidos()).filter((p) => p.caminho === "/v1/auth/refresh" && p.status === 200).length;
    for (let i = 1; i <= 4; i++) {
      await ate(async () => (await renovacoes()) === i, 5000, `a renovação ${i}`);
      await dormir(50); // the refresh's answer settles
      if (i < 4) await vi.advanceTimersByTimeAsync(200);
    }
    await vi.advanceTimersByTimeAsync(9900);
    await dormir(200);
    expect(estadoGeral.get().conexao).toBe("conectando");
    await vi.advanceTimersByTimeAsync(100);
    await ate(() => estadoGeral.get().conexao === "conectado", 5000, "a conexão");
    vi.useRealTimers();
  });

  test("a refused token whose refresh fails with a server error is tried again on the network's delay", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await controle("POST", "canal/recusar", { mensagem: "TOKEN_EXPIRED", vezes: 1 });
    await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 500, code: "INTERNAL", message: "Falhou" });
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    await gravarSessao(auth);
    await abrirConta(auth.user);
    await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/auth/refresh"), 5000, "a renovação recusada");
    await dormir(100);
    await vi.advanceTimersByTimeAsync(4900);
    expect(estadoGeral.get().conexao).toBe("conectando");
    await vi.advanceTimersByTimeAsync(100);
    await ate(() => estadoGeral.get().conexao === "conectado", 5000, "a conexão");
    expect(estadoGeral.get().fase).toBe("pronto");
  }, 20_000);

  test("a channel closed by the service is reconnected 1.5 s later; a session logged out elsewhere then signs out", async () => {
    await entrar();
    await servico.sair(); // the service closes this session's channel without announcing it
    await ate(() => estadoGeral.get().conexao === "desconectado", 3000, "o canal fechado");
    const fechado = performance.now();
    await ate(() => estadoGeral.get().fase === "login", 5000, "a saída");
    expect(performance.now() - fechado).toBeGreaterThan(1300);
    expect(estadoGeral.get().avisoSaida).toBe(TEXTO_RECUSADA);
  });

  test("an acknowledged emit without a channel fails at once with NETWORK", async () => {
    await expect(emitirComResposta("presence:subscribe", { userIds: [] })).rejects.toMatchObject({
      name: "ApiError", code: "NETWORK", message: "Desconectado", status: 0,
    });
  });
});
