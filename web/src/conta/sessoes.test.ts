// A session that has ended must not act on the next one: requests, sync pages and refusals that were in flight
// at sign-out are dropped, and a second sign-out during one erases nothing twice. Against the real local
// service; the native store is the in-memory stand-in, one store per account.
import { afterEach, beforeEach, expect, test } from "vitest";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { ate, dormir } from "../testes/esperas";
import { estadoGeral } from "../estado/geral";
import { servico } from "../servico";
import { sessaoAtual, type Autenticacao } from "../servico/sessao";
import { iniciarPagina } from "../inicio";
import { concluirPareamento, encerrarSessao } from "./conta";

beforeEach(async () => {
  await encerrarSessao();
  await controle("POST", "reiniciar");
  reiniciarNativo();
});
afterEach(async () => {
  await soltarRegras();
  await encerrarSessao();
});

const pronto = () => estadoGeral.get().conexao === "conectado" && !estadoGeral.get().sincronizando;

// Start-up with a stored session of the demo user, as the page does it (the session handler installed).
async function entrarComoDemo(): Promise<void> {
  const { user, ...resto } = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
  nativoFalso.cofre.set("sessao", JSON.stringify({ userId: user.id, ...resto }));
  await iniciarPagina();
}
const entrarComoAna = async () =>
  concluirPareamento(await controle<Autenticacao>("POST", "sessoes", { usuario: "usr-ana", deviceId: "aparelho-de-teste" }));

const apagados = () => nativoFalso.chamadas.filter(([n]) => n === "banco_apagar").map(([, a]) => a.usuario);
const conversasDe = (usuario: string) => [...(nativoFalso.contas.get(usuario)?.conversas.keys() ?? [])].sort();

test("a sync page held across sign-out and a new sign-in is dropped; the new account syncs its own conversations", async () => {
  await regra({ acao: "segurar", caminho: "/v1/sync" }); // the demo account's first page
  await entrarComoDemo();
  await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/sync"), 3000, "a página segurada");
  await encerrarSessao();
  await entrarComoAna();
  await ate(pronto, 8000, "a conta da Ana");
  await soltarRegras(); // the demo account's page arrives now
  await dormir(300);
  await ate(pronto, 8000, "a sincronia da Ana");

  expect(conversasDe("usr-ana")).toEqual(["cnv-ana", "cnv-familia"]);
  const daAna = [...nativoFalso.contas.get("usr-ana")!.mensagens.values()];
  expect(daAna.filter((m) => !["cnv-ana", "cnv-familia"].includes(m.conversationId))).toEqual([]);
  expect(nativoFalso.contas.get("usr-ana")!.estado.get("cursor")).toMatch(/^s\d+$/);
  expect([estadoGeral.get().fase, sessaoAtual()?.userId]).toEqual(["pronto", "usr-ana"]);
});

test("a held request answered SESSION_REVOKED after the next sign-in neither signs it out nor erases its store", async () => {
  await entrarComoDemo();
  await ate(pronto, 8000, "a conta");
  await regra({ acao: "segurar", caminho: "/v1/users/usr-bruno" });
  const perfil = servico.usuario("usr-bruno").catch((e) => e);
  await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/users/usr-bruno"), 3000, "o pedido segurado");
  await encerrarSessao(null, true); // the logout revokes the demo session at the service
  await entrarComoAna();
  await ate(pronto, 8000, "a conta da Ana");
  await soltarRegras();
  expect(await perfil).toMatchObject({ name: "ApiError", code: "UNAUTHENTICATED" });
  await dormir(300);
  expect([estadoGeral.get().fase, sessaoAtual()?.userId]).toEqual(["pronto", "usr-ana"]);
  expect(apagados()).toEqual(["usr-demo"]);
  expect(nativoFalso.contas.has("usr-ana")).toBe(true);
});

test("after disconnecting this computer a late refusal shows no notice, and a second sign-out during it erases nothing twice", async () => {
  await entrarComoDemo();
  await ate(pronto, 8000, "a conta");
  await regra({ acao: "segurar", caminho: "/v1/users/usr-bruno" });
  const perfil = servico.usuario("usr-bruno").catch((e) => e);
  await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/users/usr-bruno"), 3000, "o pedido segurado");
  await Promise.all([encerrarSessao(null, true), encerrarSessao("Sua sessão terminou. Entre de novo.")]);
  await soltarRegras(); // answered 401 SESSION_REVOKED: the session was logged out
  await perfil;
  await dormir(300);
  expect(apagados()).toEqual(["usr-demo"]);
  expect(nativoFalso.chamadas.filter(([n, a]) => n === "cofre_apagar" && a.nome === "sessao")).toHaveLength(1);
  expect([estadoGeral.get().fase, estadoGeral.get().avisoSaida]).toEqual(["login", null]);
});
