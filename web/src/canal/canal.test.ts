// The real-time channel against the real local service: a message from another user ingested with its
// delivered receipt, read receipts over the channel and over REST, refused handshakes, revocation.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { io, type Socket } from "socket.io-client";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { contaAberta, nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { ate, dormir, ultimo } from "../testes/esperas";
import { estadoGeral } from "../estado/geral";
import { origemDaApi } from "../servico/origem";
import { definirIdDoAparelho, gravarSessao, type Autenticacao } from "../servico/sessao";
import { abrirConta, encerrarSessao, TEXTO_RECUSADA } from "../conta/conta";
import { TEXTO_REVOGADA } from "./eventos";
import { agendarEntregue, agendarLida } from "./recibos";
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

  test("an acknowledged emit without a channel fails at once with NETWORK", async () => {
    await expect(emitirComResposta("presence:subscribe", { userIds: [] })).rejects.toMatchObject({
      name: "ApiError", code: "NETWORK", message: "Desconectado", status: 0,
    });
  });
});
