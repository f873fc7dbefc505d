// Synchronisation against the real local service: paging with the cursor, single flight with one repeat, the
// follow-up and delayed runs, and failures that keep the cursor. The store is the in-memory stand-in.
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { contaAberta, nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { ate } from "../testes/esperas";
import { estadoGeral } from "../estado/geral";
import { nativo } from "../nativo";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../servico/sessao";
import { servico } from "../servico";
import { pararSincronia, sincronizar, sincronizarDepois } from "./sincronia";

beforeEach(async () => {
  await controle("POST", "reiniciar");
  reiniciarNativo();
  await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" }));
  estadoGeral.set({ eu: { id: "usr-demo", name: "Você Demo" } });
  await nativo.banco.abrir("usr-demo");
  await controle("DELETE", "pedidos");
});
afterEach(async () => {
  pararSincronia();
  vi.useRealTimers();
  await soltarRegras();
  await esquecerSessao();
});

const syncs = async () => (await pedidos()).filter((p) => p.caminho === "/v1/sync");
const pagina = (p: Record<string, unknown>) =>
  regra({
    acao: "falhar", caminho: "/v1/sync", status: 200, tipo: "application/json",
    corpo: JSON.stringify({ conversations: [], messages: [], removedConversationIds: [], ...p }),
  });

test("a pass pages with the cursor until hasMore is false and keeps the last cursor", async () => {
  const novas = Array.from({ length: 520 }, (_, i) => ({
    conversationId: "cnv-ana", senderId: "usr-ana", content: `m${i}`,
  }));
  for (let i = 0; i < novas.length; i += 40) {
    await Promise.all(novas.slice(i, i + 40).map((m) => controle("POST", "mensagens", m)));
  }
  await controle("DELETE", "pedidos");
  await sincronizar();
  const lista = await syncs();
  expect(lista).toHaveLength(2);
  expect(lista[0].query).toEqual({ limit: "500" });
  expect(lista[1].query.cursor).toMatch(/^s\d+$/);
  expect(contaAberta().mensagens.size).toBe(14 + 520);
  expect(contaAberta().conversas.size).toBe(5);
  const cursor = contaAberta().estado.get("cursor")!;
  expect(cursor).not.toBe(lista[1].query.cursor);

  // Nothing new: one page with the stored cursor, and no follow-up.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await controle("DELETE", "pedidos");
  await sincronizar();
  await vi.advanceTimersByTimeAsync(10_000);
  expect((await syncs()).map((p) => p.query.cursor)).toEqual([cursor]);
}, 30_000);

test.each([
  ["the same page", 0],
  ["later pages", 1200], // the backlog's conversations come on the first page, most of their messages after it
])("a first pass keeps each conversation's unread count as the service gives it, though its messages come in %s", async (_, fila) => {
  if (fila) await controle("POST", "acumulo", { conversas: 3, mensagens: fila });
  await sincronizar();
  if (fila) expect((await syncs()).length).toBeGreaterThan(2);
  const stored = [...contaAberta().conversas.values()];
  expect(stored.some((c) => c.unreadCount > 0)).toBe(true);
  for (const c of stored) {
    const doServico = await servico.conversas.obter(c.id);
    expect([c.id, c.unreadCount]).toEqual([c.id, doServico.unreadCount]);
  }
});

test("a page without cursor leaves the stored one; a failing page ends the run and the next resumes after the last applied page", async () => {
  await pagina({ cursor: "c1", hasMore: true });
  await pagina({ hasMore: true });
  await regra({ acao: "falhar", caminho: "/v1/sync", status: 500, code: "INTERNAL" });
  await sincronizar(); // ends quietly
  expect(contaAberta().estado.get("cursor")).toBe("c1");
  expect(estadoGeral.get().sincronizando).toBe(false);
  await pagina({ cursor: "c2", hasMore: false });
  await pagina({ cursor: "nunca" });
  await sincronizar();
  expect((await syncs()).map((p) => p.query.cursor ?? null)).toEqual([null, "c1", "c1", "c1"]);
  expect(contaAberta().estado.get("cursor")).toBe("c2");
});

// Three pages: a conversation, a message of it, another conversation.
async function tresPaginas() {
  const conversa = (id: string) => ({ id, type: "DIRECT", unreadCount: 0, members: [] });
  await pagina({ conversations: [conversa("cnv-x1")], cursor: "c1", hasMore: true });
  await pagina({
    messages: [{ id: 900001, publicId: "pub-900001", conversationId: "cnv-x1", senderId: "usr-ana", type: "TEXT",
      content: "oi", createdAt: "2026-01-01T00:00:00.000Z" }],
    cursor: "c2", hasMore: true,
  });
  await pagina({ conversations: [conversa("cnv-x3")], cursor: "c3", hasMore: false });
}
const escritas = () =>
  nativoFalso.chamadas
    .filter(([n]) => ["gravar_conversas", "ingerir", "estado_gravar"].includes(n))
    .map(([n, a]) => (n === "estado_gravar" ? `cursor ${a.valor}` : n));

test("a page's writes go out before the page before it is closed; each cursor follows its page's writes", async () => {
  await tresPaginas();
  nativoFalso.chamadas.length = 0;
  await sincronizar();
  expect(escritas()).toEqual(["gravar_conversas", "ingerir", "gravar_conversas", "cursor c1", "cursor c2", "cursor c3"]);
  expect([...contaAberta().mensagens.keys()]).toEqual(["p:pub-900001"]);
  expect(contaAberta().estado.get("cursor")).toBe("c3");
});

test("a write that fails ends the pass at the last page whose writes all succeeded, where the next run resumes", async () => {
  await tresPaginas();
  nativoFalso.falhar.set("ingerir", "disco cheio");
  await sincronizar(); // ends quietly
  expect(contaAberta().estado.get("cursor")).toBe("c1");
  expect(estadoGeral.get().sincronizando).toBe(false);
  nativoFalso.falhar.clear();
  await pagina({ cursor: "c9", hasMore: false });
  await sincronizar();
  expect((await syncs()).map((p) => p.query.cursor ?? null)).toEqual([null, "c1", "c2", "c1"]);
  expect(contaAberta().estado.get("cursor")).toBe("c9");
});

test("a run asked for while a failing pass was in flight still happens", async () => {
  await regra({ acao: "falhar", caminho: "/v1/sync", status: 500, code: "INTERNAL", ms: 300 });
  await pagina({ cursor: "c3", hasMore: false });
  const a = sincronizar();
  await ate(async () => (await syncs()).length === 1);
  void sincronizar(); // a reconnect's catch-up, while the pass on the old connection is failing
  await a;
  await ate(() => contaAberta().estado.get("cursor") === "c3");
  expect((await syncs()).map((p) => p.query.cursor ?? null)).toEqual([null, null]);
});

test("calls during a run cause exactly one repeat; removed conversations are marked left", async () => {
  await regra({ acao: "segurar", caminho: "/v1/sync", ms: 400 });
  const a = sincronizar();
  await ate(async () => (await syncs()).length === 1);
  expect(estadoGeral.get().sincronizando).toBe(true);
  const b = sincronizar();
  const c = sincronizar();
  expect(b).toBe(a);
  expect(c).toBe(a);
  await pagina({ removedConversationIds: ["cnv-bruno"], cursor: "c9" });
  await a;
  expect(await syncs()).toHaveLength(2);
  expect(contaAberta().conversas.get("cnv-bruno").leftAt).toMatch(/Z$/);
});

test("a pass that brought messages is followed 4 s later, until one brings none", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await sincronizar(); // the seed: messages
  expect(await syncs()).toHaveLength(1);
  await vi.advanceTimersByTimeAsync(3999);
  expect(await syncs()).toHaveLength(1);
  await vi.advanceTimersByTimeAsync(1);
  await ate(async () => (await syncs()).length === 2 && !estadoGeral.get().sincronizando);
  await vi.advanceTimersByTimeAsync(8000);
  expect(await syncs()).toHaveLength(2);
});

test("delayed runs keep the earlier deadline; a stopped sync schedules none; a call after stopping runs again", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await pagina({ cursor: "c0" });
  await sincronizar(); // as at every enter: clears the stop flag
  await controle("DELETE", "pedidos");
  await pagina({ cursor: "c1" });
  sincronizarDepois(8000); // message:new at t = 0
  await vi.advanceTimersByTimeAsync(1000);
  sincronizarDepois(500); // group:member_added at t = 1 s
  await vi.advanceTimersByTimeAsync(6999);
  expect(await syncs()).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(1);
  await ate(async () => (await syncs()).length === 1 && !estadoGeral.get().sincronizando);

  pararSincronia();
  sincronizarDepois(500);
  await vi.advanceTimersByTimeAsync(1000);
  expect(await syncs()).toHaveLength(1);
  await pagina({ cursor: "c2" });
  await sincronizar();
  expect(await syncs()).toHaveLength(2);
  expect(nativoFalso.chamadas.filter(([n]) => n === "estado_gravar").map(([, a]) => a.valor)).toEqual(["c0", "c1", "c2"]);
});

test("a failed run is tried again after 1, 2, 5, 10 and then every 30 s; a run that succeeds resets the wait; a stop cancels it", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  await regra({ acao: "falhar", caminho: "/v1/sync", status: 500, code: "INTERNAL", vezes: 6 });
  await pagina({ cursor: "c1" });
  await regra({ acao: "falhar", caminho: "/v1/sync", status: 503, code: "INTERNAL", vezes: 2 });
  const chegarA = (n: number) => ate(async () => (await syncs()).length === n && !estadoGeral.get().sincronizando);
  const depoisDe = async (espera: number, n: number) => {
    await vi.advanceTimersByTimeAsync(espera - 1);
    expect(await syncs()).toHaveLength(n - 1);
    await vi.advanceTimersByTimeAsync(1);
    await chegarA(n);
  };
  await sincronizar();
  // Six failures in a row; the seventh try succeeds and schedules nothing more.
  for (const [i, espera] of [1000, 2000, 5000, 10_000, 30_000, 30_000].entries()) await depoisDe(espera, i + 2);
  expect(contaAberta().estado.get("cursor")).toBe("c1");
  await vi.advanceTimersByTimeAsync(60_000);
  expect(await syncs()).toHaveLength(7);

  // The next failure waits 1 s again; a stop (sign-out) cancels the try after it.
  await sincronizar();
  await chegarA(8);
  await depoisDe(1000, 9);
  pararSincronia();
  await vi.advanceTimersByTimeAsync(120_000);
  expect(await syncs()).toHaveLength(9);
}, 30_000);
