// The phone-history transfer against the real local service: pending transfers imported with the pairing key
// and reported done, the waits after pairing or a request, and what ends them.
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { ate, ultimo } from "../testes/esperas";
import { avisos } from "../estado/avisos";
import { estadoGeral } from "../estado/geral";
import { nativo } from "../nativo";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../servico/sessao";
import { esperarHistorico, importarPendentes, pedirHistorico, textoDoTrazido } from "./historicoCelular";

const CHAVE = "A".repeat(43);

beforeEach(async () => {
  await controle("POST", "reiniciar");
  reiniciarNativo();
  const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste", chave: CHAVE });
  await gravarSessao(auth);
  estadoGeral.set({ eu: auth.user, historico: "nada" });
  await nativo.banco.abrir("usr-demo");
  await controle("DELETE", "pedidos");
});
afterEach(async () => {
  vi.useRealTimers();
  await soltarRegras();
  await esquecerSessao();
});

const caminhos = async () => (await pedidos()).map((p) => `${p.metodo} ${p.caminho} ${p.status}`);
const textos = () => avisos.get().lista.map((a) => `${a.tom}: ${a.texto}`);

test("without a stored key nothing is asked and the answer is 0", async () => {
  expect(await importarPendentes("usr-demo")).toBe(0);
  expect(await caminhos()).toEqual([]);
});

test("each pending transfer is imported with the key and reported done, even a failed one", async () => {
  nativoFalso.cofre.set("historico.usr-demo", CHAVE);
  const a = await controle("POST", "historico", { usuario: "usr-demo" });
  const b = await controle("POST", "historico", { usuario: "usr-demo" });
  nativoFalso.historico = { mensagens: 7, conversas: 2 };
  const antes = estadoGeral.get().versaoConversas;
  estadoGeral.set({ versaoMensagens: { "cnv-ana": 3 } });
  await controle("DELETE", "pedidos");

  expect(await importarPendentes("usr-demo")).toBe(14);
  const importacoes = nativoFalso.chamadas.filter(([n]) => n === "importar_historico").map(([, x]) => x);
  expect(importacoes).toEqual([
    { chave: CHAVE, url: a.downloadUrl, eu: "usr-demo" },
    { chave: CHAVE, url: b.downloadUrl, eu: "usr-demo" },
  ]);
  expect(await caminhos()).toEqual([
    "GET /v1/history 200", `POST /v1/history/${a.id}/done 204`, `POST /v1/history/${b.id}/done 204`,
  ]);
  expect(estadoGeral.get().historico).toBe("pronto");
  expect(estadoGeral.get().versaoConversas).toBe(antes + 1);
  expect(estadoGeral.get().versaoMensagens["cnv-ana"]).toBe(4);

  // A package that does not open is still reported done; 0 messages still means "pronto".
  const c = await controle("POST", "historico", { usuario: "usr-demo" });
  nativoFalso.historico = "O pacote do histórico não abriu";
  estadoGeral.set({ historico: "esperando" });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  expect(await importarPendentes("usr-demo")).toBe(0);
  expect(ultimo(await caminhos())).toBe(`POST /v1/history/${c.id}/done 204`);
  expect(estadoGeral.get().historico).toBe("pronto");
});

test("a call during an import answers 0 at once", async () => {
  nativoFalso.cofre.set("historico.usr-demo", CHAVE);
  await controle("POST", "historico", { usuario: "usr-demo" });
  nativoFalso.historico = { mensagens: 2, conversas: 1 };
  await regra({ acao: "segurar", caminho: "/v1/history", metodo: "GET", ms: 300 });
  const primeira = importarPendentes("usr-demo");
  expect(await importarPendentes("usr-demo")).toBe(0);
  expect(await primeira).toBe(2);
});

test("the waits find the phone's package, show the toast and stop", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  nativoFalso.cofre.set("historico.usr-demo", CHAVE);
  nativoFalso.historico = { mensagens: 1, conversas: 1 };
  const espera = esperarHistorico("usr-demo");
  expect(estadoGeral.get().historico).toBe("esperando");
  await vi.advanceTimersByTimeAsync(3000);
  await ate(async () => (await caminhos()).length === 1);
  expect(estadoGeral.get().historico).toBe("esperando"); // nothing yet
  await controle("POST", "historico", { usuario: "usr-demo" });
  await vi.advanceTimersByTimeAsync(6000);
  await espera;
  expect(textos()).toContain("ok: 1 mensagem trazida do celular");
  expect(textoDoTrazido(3)).toBe("3 mensagens trazidas do celular");
  expect((await caminhos()).filter((c) => c.startsWith("GET /v1/history"))).toHaveLength(2);
});

test("a sign-out ends the waits at their next wake without importing; run out, they go back to nada", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  nativoFalso.cofre.set("historico.usr-demo", CHAVE);
  const espera = esperarHistorico("usr-demo");
  estadoGeral.set({ eu: null });
  await vi.advanceTimersByTimeAsync(3000);
  await espera;
  expect(await caminhos()).toEqual([]);

  estadoGeral.set({ eu: { id: "usr-demo", name: "Você Demo" } });
  const outra = esperarHistorico("usr-demo");
  for (const s of [3, 6, 10, 20, 30, 45]) {
    const n = (await caminhos()).length;
    await vi.advanceTimersByTimeAsync(s * 1000);
    await ate(async () => (await caminhos()).length === n + 1);
  }
  await outra;
  expect(estadoGeral.get().historico).toBe("nada");
});

test("asking the phone again tells the user and starts waiting", async () => {
  await pedirHistorico();
  expect(await caminhos()).toEqual(["POST /v1/history/request 204"]);
  expect(textos()).toContain("info: Pedimos as conversas ao seu celular. Deixe o app aberto nele.");
  expect(estadoGeral.get().historico).toBe("esperando");
  estadoGeral.set({ eu: null }); // ends the waits
});
