// The session, the token refresh and the 401 rules, against the real local service.
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { cofre, controle, impressao, limparPedidos, pedidos, regra, soltarRegras } from "../testes/apoio";
import {
  aoTerminarSessao, definirIdDoAparelho, esquecerSessao, gravarSessao, lerSessao, renovarToken, servico,
  sessaoAtual, tokenValido, type Autenticacao, type MotivoDoFim,
} from ".";
import { avisos, fecharAviso } from "../estado/avisos";

const APARELHO = "aparelho-teste";
let motivos: MotivoDoFim[] = [];
const vistos = new Set<string>(); // every token and refresh token the tests handled
const escrito: string[] = [];
for (const nivel of ["log", "info", "warn", "error", "debug"] as const) {
  const original = console[nivel];
  vi.spyOn(console, nivel).mockImplementation((...a: unknown[]) => {
    escrito.push(a.map(String).join(" "));
    original(...a);
  });
}

async function entrar(c: Record<string, unknown> = {}): Promise<Autenticacao> {
  const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: APARELHO, ...c });
  await gravarSessao(auth);
  vistos.add(auth.accessToken).add(auth.refreshToken);
  await limparPedidos();
  return auth;
}
const renovacoes = async () => (await pedidos()).filter((p) => p.caminho === "/v1/auth/refresh");
const falha = (p: Promise<unknown>) => p.then(() => Promise.reject(new Error("deveria ter falhado")), (e) => e);

beforeEach(() => {
  definirIdDoAparelho(APARELHO);
  aoTerminarSessao((m) => motivos.push(m));
  motivos = [];
});
afterEach(async () => {
  await soltarRegras();
  cofre.falharGravacao = false;
  const s = sessaoAtual();
  if (s) vistos.add(s.accessToken).add(s.refreshToken);
  await esquecerSessao();
  for (const a of avisos.get().lista) fecharAviso(a.id);
});
afterAll(() => {
  const tudo = escrito.join("\n");
  for (const t of vistos) expect(tudo).not.toContain(t);
});

test("the session is stored in the vault with its five keys in order, and read back", async () => {
  const auth = await entrar();
  const texto = cofre.entradas.get("sessao")!;
  expect(Object.keys(JSON.parse(texto))).toEqual([
    "userId", "sessionId", "accessToken", "accessTokenExpiresAt", "refreshToken",
  ]);
  expect(JSON.parse(texto)).toMatchObject({ userId: auth.user.id, sessionId: auth.sessionId });
  await esquecerSessao();
  expect(cofre.entradas.has("sessao")).toBe(false);
  cofre.entradas.set("sessao", texto);
  expect(await lerSessao()).toEqual(JSON.parse(texto));
  for (const lixo of ["{não é json", "null", "5", '{"userId":"u"}']) {
    await esquecerSessao();
    cofre.entradas.set("sessao", lixo);
    expect(await lerSessao()).toBeNull();
  }
  expect(await lerSessao()).toBeNull();
});

describe("tokenValido", () => {
  test.each([
    [59, true],
    [61, false],
    [-30, true],
  ])("a token with %i s left is refreshed: %s", async (segundos, renova) => {
    const auth = await entrar({ vidaSegundos: segundos });
    const token = await tokenValido();
    expect(token !== auth.accessToken).toBe(renova);
    expect((await renovacoes()).length).toBe(renova ? 1 : 0);
  });

  test("an expiry that does not parse is never due", async () => {
    const auth = await entrar();
    cofre.entradas.set("sessao", JSON.stringify({ ...JSON.parse(cofre.entradas.get("sessao")!), accessTokenExpiresAt: "amanhã" }));
    await lerSessao();
    expect(await tokenValido()).toBe(auth.accessToken);
    expect(await renovacoes()).toEqual([]);
  });

  test("a refresh lost to the network leaves the old token in use", async () => {
    const auth = await entrar({ vidaSegundos: 10 });
    await regra({ acao: "cortar", caminho: "/v1/auth/refresh" });
    expect(await servico.eu()).toMatchObject({ id: auth.user.id }); // the service still takes the old token
    expect(sessaoAtual()!.accessToken).toBe(auth.accessToken);
  });
});

test("three calls with a due token share one refresh, then each sends the new token", async () => {
  const auth = await entrar({ vidaSegundos: 30 });
  await Promise.all([servico.eu(), servico.pastas(), servico.figurinhas()]);
  const lista = await pedidos();
  const [refresh] = lista.filter((p) => p.caminho === "/v1/auth/refresh");
  expect(lista.filter((p) => p.caminho === "/v1/auth/refresh")).toHaveLength(1);
  expect(refresh.corpo).toEqual({ refreshToken: "#" + impressao(auth.refreshToken), deviceId: APARELHO });
  expect(refresh.cabecalhos.autorizacao).toBeNull();
  const novo = "Bearer #" + impressao(sessaoAtual()!.accessToken);
  const chamadas = lista.filter((p) => p.caminho !== "/v1/auth/refresh");
  expect(chamadas.map((p) => [p.cabecalhos.autorizacao, p.status])).toEqual([[novo, 200], [novo, 200], [novo, 200]]);
  expect(sessaoAtual()!.refreshToken).not.toBe(auth.refreshToken);
  expect(JSON.parse(cofre.entradas.get("sessao")!).accessToken).toBe(sessaoAtual()!.accessToken);
});

describe("a 401 answer", () => {
  test("TOKEN_EXPIRED: one refresh and one retry", async () => {
    await entrar();
    await controle("POST", "sessoes/expirar", { sessionId: sessaoAtual()!.sessionId });
    expect(await servico.eu()).toMatchObject({ id: "usr-demo" });
    expect((await pedidos()).map((p) => [p.caminho, p.status])).toEqual([
      ["/v1/me", 401], ["/v1/auth/refresh", 200], ["/v1/me", 200],
    ]);
  });

  test("without an envelope counts as UNAUTHENTICATED; a second 401 is not refreshed again", async () => {
    await entrar();
    await regra({ acao: "falhar", caminho: "/v1/me", status: 401, vezes: 2 });
    expect(await falha(servico.eu())).toMatchObject({ code: "UNAUTHENTICATED", message: "Erro 401", status: 401 });
    expect((await pedidos()).map((p) => p.caminho)).toEqual(["/v1/me", "/v1/auth/refresh", "/v1/me"]);
    expect(motivos).toEqual([]);
  });

  test("SESSION_REVOKED reaches the session handler and fails the call", async () => {
    await entrar();
    await controle("POST", "sessoes/revogar", { sessionId: sessaoAtual()!.sessionId });
    expect(await falha(servico.eu())).toMatchObject({ code: "SESSION_REVOKED", status: 401 });
    expect(motivos).toEqual(["SESSION_REVOKED"]);
    expect(await renovacoes()).toEqual([]);
  });

  test("any other code fails the call without a refresh", async () => {
    await entrar();
    await regra({ acao: "falhar", caminho: "/v1/me", status: 401, code: "ACCOUNT_SUSPENDED" });
    expect(await falha(servico.eu())).toMatchObject({ code: "ACCOUNT_SUSPENDED" });
    expect(await renovacoes()).toEqual([]);
  });
});

describe("a refused refresh", () => {
  test.each([
    [{ status: 403, code: "SESSION_REVOKED" }, ["SESSION_REVOKED"]],
    [{ status: 403, code: "DEVICE_MISMATCH" }, ["REFRESH_FAILED"]],
    [{ status: 401, code: "INVALID_REFRESH_TOKEN" }, ["REFRESH_FAILED"]],
    [{ status: 500, code: "INTERNAL" }, []],
    // Without the service's envelope (a proxy, a block page) nothing ends the session.
    [{ status: 401 }, []],
    [{ status: 403, corpo: "<html>bloqueado</html>" }, []],
  ])("%o calls the handler with %o", async (resposta, esperado) => {
    await entrar({ vidaSegundos: 5 });
    const antes = sessaoAtual();
    await regra({ acao: "falhar", caminho: "/v1/auth/refresh", ...resposta });
    expect(await falha(servico.eu())).toMatchObject({ status: resposta.status });
    expect(motivos).toEqual(esperado);
    expect(sessaoAtual()).toBe(antes);
  });

  test("the real service refusing the device signs out", async () => {
    await entrar({ vidaSegundos: 5 });
    definirIdDoAparelho("outro-aparelho");
    expect(await falha(renovarToken())).toMatchObject({ code: "DEVICE_MISMATCH", status: 403 });
    expect(motivos).toEqual(["REFRESH_FAILED"]);
  });
});

describe("a refresh answer is checked before it replaces the session", () => {
  const valido = {
    user: { id: "usr-demo", name: "Você" }, sessionId: "ses-x", accessToken: "at-novo", refreshToken: "rt-novo",
    accessTokenExpiresAt: "2099-01-01T00:00:00.000Z",
  };
  test.each([
    ["another user", { user: { id: "usr-ana" } }],
    ["an empty access token", { accessToken: "" }],
    ["no refresh token", { refreshToken: undefined }],
    ["an expiry that does not parse", { accessTokenExpiresAt: "logo" }],
    ["no user", { user: null }],
  ])("%s: the old session stays and the call fails", async (_nome, troca) => {
    await entrar({ vidaSegundos: 5 });
    const antes = cofre.entradas.get("sessao");
    const sessao = sessaoAtual();
    await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 200, tipo: "application/json",
      corpo: JSON.stringify({ ...valido, ...troca }) });
    expect(await falha(renovarToken())).toMatchObject({ code: "INTERNAL", status: 200 });
    expect(sessaoAtual()).toBe(sessao);
    expect(cofre.entradas.get("sessao")).toBe(antes);
    expect(motivos).toEqual([]);
  });

  test("an answer that is not JSON fails the same way", async () => {
    await entrar({ vidaSegundos: 5 });
    await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 200, corpo: "ok" });
    expect(await falha(renovarToken())).toMatchObject({ code: "INTERNAL" });
  });
});

test("a refresh whose vault write fails still gives the callers the new token, with one notice", async () => {
  const auth = await entrar({ vidaSegundos: 5 });
  cofre.falharGravacao = true;
  expect(await servico.eu()).toMatchObject({ id: auth.user.id });
  const nova = sessaoAtual()!;
  expect(nova.accessToken).not.toBe(auth.accessToken);
  expect(JSON.parse(cofre.entradas.get("sessao")!).accessToken).toBe(auth.accessToken);
  expect(avisos.get().lista.map((a) => [a.tom, a.texto])).toEqual([
    ["erro", "Não deu para guardar a sessão neste computador."],
  ]);

  await renovarToken(); // still failing: no second notice
  expect(avisos.get().lista).toHaveLength(1);
  cofre.falharGravacao = false;
  const token = await renovarToken(); // the next refresh writes it
  expect(JSON.parse(cofre.entradas.get("sessao")!).accessToken).toBe(token);
});

test("a sign-out during a refresh is not undone by its answer", async () => {
  await entrar({ vidaSegundos: 5 });
  await regra({ acao: "segurar", caminho: "/v1/auth/refresh" });
  const emVoo = falha(renovarToken());
  await expect.poll(async () => (await renovacoes()).length).toBe(1);
  await esquecerSessao();
  await soltarRegras();
  expect(await emVoo).toMatchObject({ code: "UNAUTHENTICATED" });
  expect(sessaoAtual()).toBeNull();
  expect(cofre.entradas.has("sessao")).toBe(false);
});

test("no session: a refresh fails with UNAUTHENTICATED", async () => {
  expect(await falha(renovarToken())).toMatchObject({ code: "UNAUTHENTICATED", message: "Sem sessão", status: 401 });
  expect(await tokenValido()).toBeNull();
});
