// The conversation view's flows against the real local service: the first page, older pages and their failures,
// deletion behind the confirmation, reaction toggling and refusals, and edits that change nothing.
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { controle, limparPedidos, pedidos, regra, soltarRegras } from "../../testes/apoio";
import { contaAberta, nativoFalso, reiniciarNativo } from "../../testes/nativoDaConta";
import { avisos } from "../../estado/avisos";
import { estadoGeral } from "../../estado/geral";
import { nativo, type Mensagem } from "../../nativo";
import { servico } from "../../servico";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../../servico/sessao";
import { alternarReacao, apagarMensagem, editarMensagem, paginaAnterior, paginasEmVolta, primeiraPagina } from "./acoes";

// The stand-in bridge has no message pages: answer them here from its store, in the store's order (server ids
// ascending, pending ones after), the newest `limite` server messages before `antesDe`, pending ones only on
// the first page; with `depoisDe` alone, the oldest `limite` after it.
const ponte = (globalThis as any).webkit.messageHandlers.quorla;
const original = ponte.postMessage;
ponte.postMessage = async (mensagem: string) => {
  const quebra = mensagem.indexOf("\n");
  const comando = mensagem.slice(0, quebra);
  if (comando !== "mensagens") return original(mensagem);
  const { conversa, antesDe, limite, depoisDe } = JSON.parse(mensagem.slice(quebra + 1));
  nativoFalso.chamadas.push([comando, { conversa, antesDe, limite }]);
  const todas = [...contaAberta().mensagens.values()].filter((m) => m.conversationId === conversa);
  if (depoisDe != null && antesDe == null) {
    const depois = todas.filter((m) => typeof m.id === "number" && m.id > depoisDe).sort((a, b) => a.id - b.id);
    return JSON.stringify(depois.slice(0, limite ?? 60));
  }
  const comId = todas.filter((m) => typeof m.id === "number" && (antesDe == null || m.id < antesDe)).sort((a, b) => a.id - b.id);
  const pendentes = antesDe == null ? todas.filter((m) => typeof m.id !== "number") : [];
  return JSON.stringify([...comId.slice(-(limite ?? comId.length)), ...pendentes]);
};

let auth: Autenticacao;
beforeEach(async () => {
  await controle("POST", "reiniciar");
  reiniciarNativo();
  auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
  await gravarSessao(auth);
  await nativo.banco.abrir(auth.user.id);
  estadoGeral.set({ eu: auth.user });
  await limparPedidos();
});
afterEach(async () => {
  await soltarRegras();
  await esquecerSessao();
  estadoGeral.set({ eu: null });
});

const paginas = async (conversa: string) =>
  (await pedidos()).filter((p) => p.metodo === "GET" && p.caminho.startsWith(`/v1/conversations/${conversa}/messages`));
const ultimoAviso = () => avisos.get().lista[avisos.get().lista.length - 1];
const guardar = (m: Mensagem) => contaAberta().mensagens.set(String(m.key ?? `p:${m.publicId}`), m);
const daAna = async () => (await servico.conversas.mensagens("cnv-ana", { limit: 60 })).messages;

describe("pages", () => {
  test("an empty store fetches the newest page once; stored server messages need none", async () => {
    expect(await primeiraPagina("cnv-ana")).toBe(true); // the service has nothing older
    const p = await paginas("cnv-ana");
    expect(p).toHaveLength(1);
    expect(p[0].query).toMatchObject({ limit: "60" });
    expect([...contaAberta().mensagens.values()].map((m) => m.content)).toContain("Oi! Tudo bem?");

    await limparPedidos();
    expect(await primeiraPagina("cnv-ana")).toBe(false);
    expect(await paginas("cnv-ana")).toHaveLength(0);
  });

  test("a store holding only pending messages still fetches the first page", async () => {
    guardar({ key: `${auth.user.id}:c1`, conversationId: "cnv-ana", senderId: auth.user.id, localStatus: "PENDING", content: "já vai", createdAt: new Date().toISOString() });
    await primeiraPagina("cnv-ana");
    expect(await paginas("cnv-ana")).toHaveLength(1);
  });

  test("with little stored before the oldest loaded message, the service is asked before the oldest read", async () => {
    const [a, b, c, d] = await daAna();
    for (const m of [a, b]) guardar(m);
    await limparPedidos();
    const r = await paginaAnterior("cnv-ana", [c, d]);
    expect(r?.inicioAlcancado).toBe(true);
    expect(r?.lidas.map((m) => m.id)).toEqual([a.id, b.id]);
    const p = await paginas("cnv-ana");
    expect(p).toHaveLength(1);
    expect(p[0].query).toMatchObject({ beforeId: String(a.id), limit: "60" });
  });

  test("a failed fetch ends paging only when the store had nothing older", async () => {
    const [a, b, c] = await daAna();
    await limparPedidos();
    await regra({ acao: "falhar", caminho: "/v1/conversations/cnv-ana/messages", metodo: "GET", status: 500, vezes: null });
    expect(await paginaAnterior("cnv-ana", [c])).toEqual({ lidas: [], inicioAlcancado: true });
    guardar(a);
    guardar(b);
    expect(await paginaAnterior("cnv-ana", [c])).toMatchObject({ inicioAlcancado: false });
    const p = await paginas("cnv-ana");
    expect(p[1].query).toMatchObject({ beforeId: String(a.id) });
  });

  test("reading again what the view let go asks the service nothing, even when the store has less than a page", async () => {
    const [a, b, c] = await daAna();
    for (const m of [a, b]) guardar(m);
    await limparPedidos();
    expect(await paginaAnterior("cnv-ana", [c], false)).toEqual({ lidas: [a, b].map((m) => expect.objectContaining({ id: m.id })), inicioAlcancado: true });
    expect(await paginas("cnv-ana")).toHaveLength(0);
  });

  test("the pages around a stored message hold it, in order; a message not stored gives none", async () => {
    const todas = await daAna();
    todas.forEach(guardar);
    const meio = todas[Math.floor(todas.length / 2)];
    const r = await paginasEmVolta("cnv-ana", meio.id);
    const ids = r!.mensagens.map((m) => m.id);
    expect(ids).toContain(meio.id);
    expect(ids).toEqual([...ids].sort((x, y) => x - y));
    expect(r!.chegou).toBe(true); // the seeded conversation is shorter than half a page past it
    expect(await paginasEmVolta("cnv-ana", 987654321)).toBeNull();
  });

  test("nothing loaded with a server id: no older page", async () => {
    expect(await paginaAnterior("cnv-ana", [{ key: "x", localStatus: "PENDING" }])).toBeNull();
    expect(nativoFalso.chamadas.some(([n]) => n === "mensagens")).toBe(false);
  });
});

describe("actions", () => {
  const minha = async () => {
    const m = (await daAna()).find((x) => x.senderId === auth.user.id)!;
    guardar(m);
    return m;
  };

  test("cancelling the confirmation of a deletion sends nothing and changes nothing", async () => {
    const m = await minha();
    const perguntas: string[] = [];
    const antes = estadoGeral.get().versaoMensagens["cnv-ana"] ?? 0;
    expect(await apagarMensagem("cnv-ana", m, true, async (t) => (perguntas.push(t), false))).toBe(false);
    expect(perguntas).toEqual(["Apagar esta mensagem para todos?"]);
    expect((await pedidos()).some((p) => p.metodo === "DELETE")).toBe(false);
    expect(nativoFalso.chamadas.some(([n]) => n === "apagada")).toBe(false);
    expect(estadoGeral.get().versaoMensagens["cnv-ana"] ?? 0).toBe(antes);
  });

  test("a confirmed deletion for the user alone goes to the service and the store", async () => {
    const m = await minha();
    const perguntas: string[] = [];
    const antes = estadoGeral.get().versaoMensagens["cnv-ana"] ?? 0;
    expect(await apagarMensagem("cnv-ana", m, false, async (t) => (perguntas.push(t), true))).toBe(true);
    expect(perguntas).toEqual(["Apagar esta mensagem só para você?"]);
    const apagar = (await pedidos()).find((p) => p.metodo === "DELETE")!;
    expect(apagar.caminho).toBe(`/v1/messages/${m.publicId}`);
    expect(apagar.query).toEqual({ scope: "me" });
    expect(nativoFalso.chamadas.find(([n]) => n === "apagada")![1]).toMatchObject({ conversa: "cnv-ana", id: m.id, escopo: "me" });
    expect(estadoGeral.get().versaoMensagens["cnv-ana"]).toBe(antes + 1);
  });

  test("a refused deletion shows the service's text and stores nothing", async () => {
    const m = await minha();
    await regra({ acao: "falhar", caminho: `/v1/messages/${m.publicId}`, metodo: "DELETE", status: 403, code: "FORBIDDEN", message: "Não dá para apagar esta mensagem" });
    expect(await apagarMensagem("cnv-ana", m, true, async () => true)).toBe(false);
    expect(ultimoAviso()).toMatchObject({ tom: "erro" });
    expect(nativoFalso.chamadas.some(([n]) => n === "apagada")).toBe(false);
  });

  test("reacting with an emoji the user already used removes that reaction", async () => {
    const m = (await daAna()).find((x) => x.senderId === "usr-ana")!;
    await alternarReacao(m, "🔥", auth.user.id);
    const reagida = [...contaAberta().mensagens.values()].find((x) => x.id === m.id)!;
    expect(reagida.reactions).toEqual([{ reaction: "🔥", count: 1, userIds: [auth.user.id] }]);
    await alternarReacao(reagida, "🔥", auth.user.id);
    expect([...contaAberta().mensagens.values()].find((x) => x.id === m.id)!.reactions).toEqual([]);
    const metodos = (await pedidos()).filter((p) => p.caminho.includes("/reactions")).map((p) => p.metodo);
    expect(metodos).toEqual(["POST", "DELETE"]);
  });

  test("a refused reaction shows its own text", async () => {
    const m = (await daAna()).find((x) => x.senderId === "usr-ana")!;
    await regra({ acao: "falhar", caminho: `/v1/messages/${m.publicId}/reactions`, metodo: "POST", status: 422, code: "VALIDATION_ERROR", message: "x", details: { reason: "TOO_MANY_REACTIONS" } });
    await alternarReacao(m, "👍", auth.user.id);
    expect(ultimoAviso()).toMatchObject({ tom: "erro", texto: "Cada pessoa pode deixar até 3 reações por mensagem." });
  });

  test("an edit without a change sends nothing; a changed text is sent trimmed and stored", async () => {
    const m = await minha();
    await editarMensagem(m, `  ${m.content}\n`);
    expect((await pedidos()).some((p) => p.metodo === "PATCH")).toBe(false);
    await editarMensagem(m, "  Tudo ótimo!  ");
    expect((await pedidos()).find((p) => p.metodo === "PATCH")!.corpo).toEqual({ content: "Tudo ótimo!" });
    const editada = [...contaAberta().mensagens.values()].find((x) => x.id === m.id)!;
    expect(editada).toMatchObject({ content: "Tudo ótimo!" });
    expect(editada.editedAt).toBeTruthy();
  });
});
