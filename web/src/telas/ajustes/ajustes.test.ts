// The settings: start-up and window rows, preference writes, the launch-at-login switch, the sound sample, the
// disconnect question, and the privacy rules against the local service.
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { controle, pedidos, limparPedidos, regra, soltarRegras } from "../../testes/apoio";
import { nativoDeTeste, shellDeTeste, zerarDeTeste, falhaNativa } from "../../testes/nativoDaMidia";
import { esquecerSessao, gravarSessao, sessaoAtual, type Autenticacao } from "../../servico";
import { avisos, fecharAviso } from "../../estado/avisos";
import { estadoGeral } from "../../estado/geral";
import {
  abrirAjustes, desconectar, estadoAjustes, explicacaoDaVersao, linhasDeInicializacao, mudarInicializacao,
  mudarPreferencia, mudarSom, procurarAgora, trazerDoCelular, PERGUNTA_DESCONECTAR,
} from "./logica";
import {
  botoesDeExcecao, carregarPrivacidade, estadoPrivacidade, incluirNaLista, ofertasDaBusca, salvarRegra, tirarDaLista,
} from "./regrasDePrivacidade";

const guardado = new Map<string, string>();
(globalThis as any).localStorage = {
  getItem: (k: string) => guardado.get(k) ?? null,
  setItem: (k: string, v: string) => void guardado.set(k, String(v)),
  removeItem: (k: string) => void guardado.delete(k),
};
let tons = 0;
(globalThis as any).AudioContext = class {
  currentTime = 0;
  state = "running";
  destination = {};
  createOscillator = () => (tons++, { frequency: {}, connect() {}, start() {}, stop() {} });
  createGain = () => ({ gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} });
};

const textos = () => avisos.get().lista.map((a) => [a.tom, a.texto]);
const prefs = { abrirEscondido: false, fecharEsconde: true, iconeBandeja: true };

beforeEach(() => {
  zerarDeTeste();
  guardado.clear();
  tons = 0;
  for (const a of avisos.get().lista) fecharAviso(a.id);
});

describe("start-up and window rows", () => {
  const estado = (parcial = {}) => ({ ...estadoAjustes.get(), prefs: null, comOSistema: null, ...parcial });
  const resumo = (e: any, mac: boolean) =>
    linhasDeInicializacao(e, mac).map((l) => [l.chave, l.ligada, l.desativada]);

  test.each([
    ["unknown: defaults, and only launch at login can change", {}, [
      ["comOSistema", false, false], ["abrirEscondido", true, true], ["fecharEsconde", true, true], ["iconeBandeja", true, true],
    ]],
    ["launch at login off: start hidden is disabled but shows its stored state", { prefs, comOSistema: false }, [
      ["comOSistema", false, false], ["abrirEscondido", false, true], ["fecharEsconde", true, false], ["iconeBandeja", true, false],
    ]],
    ["all known, launch at login on", { prefs, comOSistema: true }, [
      ["comOSistema", true, false], ["abrirEscondido", false, false], ["fecharEsconde", true, false], ["iconeBandeja", true, false],
    ]],
  ])("%s", (_n, parcial, esperado) => {
    expect(resumo(estado(parcial), false)).toEqual(esperado);
  });

  test("texts by platform", () => {
    const mac = linhasDeInicializacao(estado(), true).map((l) => l.titulo);
    const outro = linhasDeInicializacao(estado(), false);
    expect(mac).toEqual(["Abrir junto com o Mac", "Começar escondido", "Continuar rodando ao fechar a janela", "Ícone na barra de menus"]);
    expect(outro.map((l) => l.titulo)[0]).toBe("Abrir junto com o Linux");
    expect(outro[3].titulo).toBe("Ícone na bandeja");
    expect(outro[1].explicacao).toBe("Ao abrir com o sistema, fica só na bandeja, sem abrir a janela");
    expect(explicacaoDaVersao("1.2.3")).toBe("Quorla versão 1.2.3 · atualiza sozinho quando sai versão nova");
  });

  test("opening reads preferences, launch at login and version; a failure leaves that one unknown", async () => {
    nativoDeTeste.respostas.set("preferencias", () => prefs);
    nativoDeTeste.respostas.set("abre_com_o_sistema", falhaNativa("sem agente"));
    shellDeTeste.respostas.set("app.versao", () => "0.3.0");
    await abrirAjustes();
    expect(estadoAjustes.get()).toMatchObject({ prefs, comOSistema: null, versao: "0.3.0" });
  });

  test("a preference change waits for the preferences, then writes all three; a failed write keeps the new state", async () => {
    estadoAjustes.set({ prefs: null });
    await mudarPreferencia("iconeBandeja", false);
    expect(nativoDeTeste.de("gravar_preferencias")).toEqual([]);
    estadoAjustes.set({ prefs });
    nativoDeTeste.respostas.set("gravar_preferencias", falhaNativa("Disco cheio"));
    await mudarPreferencia("iconeBandeja", false);
    expect(nativoDeTeste.de("gravar_preferencias")).toEqual([{ prefs: { ...prefs, iconeBandeja: false } }]);
    expect(estadoAjustes.get().prefs?.iconeBandeja).toBe(false);
    expect(textos()).toEqual([["erro", "Disco cheio"]]);
  });

  test("launch at login moves at once and back on failure", async () => {
    estadoAjustes.set({ comOSistema: false });
    nativoDeTeste.respostas.set("definir_abrir_com_o_sistema", () => null);
    const mudanca = mudarInicializacao(true);
    expect(estadoAjustes.get().comOSistema).toBe(true);
    await mudanca;
    nativoDeTeste.respostas.set("definir_abrir_com_o_sistema", falhaNativa("Permissão negada"));
    await mudarInicializacao(false);
    expect(estadoAjustes.get().comOSistema).toBe(true);
    expect(textos()).toEqual([["erro", "Não deu para mudar a inicialização: Permissão negada"]]);
  });

  test("switching the sound on plays the beep once as a sample; off plays nothing", () => {
    mudarSom(false);
    expect([tons, guardado.get("ql.som"), estadoAjustes.get().som]).toEqual([0, "0", false]);
    mudarSom(true);
    expect([tons, guardado.get("ql.som"), estadoAjustes.get().som]).toEqual([2, "1", true]);
  });

  test("the manual check is marked while it runs, also across closing and reopening the settings", async () => {
    let soltar!: () => void;
    shellDeTeste.respostas.set("atualizador.verificar", () => new Promise((ok) => (soltar = () => ok(null))));
    const check = procurarAgora();
    expect(estadoAjustes.get().procurando).toBe(true);
    await abrirAjustes();
    expect(estadoAjustes.get().procurando).toBe(true);
    await procurarAgora(); // ignored while it runs
    await new Promise((ok) => setImmediate(ok));
    soltar();
    await check;
    expect(estadoAjustes.get().procurando).toBe(false);
    expect(shellDeTeste.de("atualizador.verificar")).toHaveLength(1);
    expect(textos()).toEqual([["ok", "Você já está na versão mais nova."]]);
  });
});

describe("against the service", () => {
  beforeEach(async () => {
    await controle("POST", "reiniciar");
    await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
    await limparPedidos();
  });
  afterEach(async () => {
    await soltarRegras();
    await esquecerSessao();
  });

  test("cancelling the disconnect question leaves everything as it was", async () => {
    shellDeTeste.respostas.set("dialogo.mensagem", () => false);
    await desconectar();
    expect(shellDeTeste.de("dialogo.mensagem")[0]).toMatchObject({ mensagem: PERGUNTA_DESCONECTAR, botoes: "ok_cancelar" });
    expect(sessaoAtual()).not.toBeNull();
    expect(await pedidos()).toEqual([]);
    expect(nativoDeTeste.de("banco_apagar")).toEqual([]);
  });

  test("OK ends the sign-in on the service and erases the local data", async () => {
    shellDeTeste.respostas.set("dialogo.mensagem", () => true);
    nativoDeTeste.respostas.set("banco_apagar", () => null);
    estadoGeral.set({ fase: "pronto", eu: { id: "usr-demo", name: "Você Demo" } });
    await desconectar();
    expect((await pedidos()).map((p) => p.caminho)).toEqual(["/v1/auth/logout"]);
    expect(nativoDeTeste.de("banco_apagar")).toEqual([{ usuario: "usr-demo" }]);
    expect(sessaoAtual()).toBeNull();
    expect(estadoGeral.get().fase).toBe("login");
    expect(estadoAjustes.get().desconectando).toBe(false);
  });

  test("a failed history request shows its text", async () => {
    await regra({ acao: "falhar", caminho: "/v1/history/request", status: 403, code: "FORBIDDEN", message: "Sem permissão" });
    await trazerDoCelular();
    expect(textos()).toHaveLength(1);
    expect(textos()[0][0]).toBe("erro");
  });

  const ana = { id: "usr-ana", name: "Ana Souza", username: "ana", avatarUrl: null };
  const bruno = { id: "usr-bruno", name: "Bruno Lima", username: "bruno", avatarUrl: null };
  const resposta = (corpo: unknown) => ({ acao: "falhar", status: 200, corpo: JSON.stringify(corpo), tipo: "application/json" });

  test("the rules are read; unavailable and failed readings", async () => {
    await regra({ ...resposta({ available: true, rules: { photo: { mode: "CONTACTS", allow: [], deny: [ana] } } }), caminho: "/v1/me/privacy" });
    await carregarPrivacidade();
    const e = estadoPrivacidade.get();
    expect([e.fase, e.disponivel, e.regras.photo]).toEqual(["pronta", true, { mode: "CONTACTS", allow: [], deny: [ana] }]);
    expect(e.regras.calls).toEqual({ mode: "EVERYONE", allow: [], deny: [] });

    await regra({ ...resposta({ available: false, rules: {} }), caminho: "/v1/me/privacy" });
    await carregarPrivacidade();
    expect([estadoPrivacidade.get().fase, estadoPrivacidade.get().disponivel]).toEqual(["pronta", false]);

    await regra({ acao: "falhar", caminho: "/v1/me/privacy", status: 500 });
    await carregarPrivacidade();
    expect(estadoPrivacidade.get().fase).toBe("falhou");
  });

  test("saving a rule sends the mode and both lists of ids; the answered rule, when there is one, replaces it", async () => {
    estadoPrivacidade.set({ fase: "pronta", disponivel: true, regras: { groupAdd: { mode: "CONTACTS", allow: [ana], deny: [] } } });
    await regra({ acao: "falhar", caminho: "/v1/me/privacy/groupAdd", metodo: "PUT", status: 204 });
    await salvarRegra("groupAdd", { deny: [bruno] });
    const put = (await pedidos()).find((p) => p.metodo === "PUT")!;
    expect([put.caminho, put.corpo]).toEqual([
      "/v1/me/privacy/groupAdd", { mode: "CONTACTS", allowUserIds: ["usr-ana"], denyUserIds: ["usr-bruno"] },
    ]);
    expect(estadoPrivacidade.get().regras.groupAdd).toEqual({ mode: "CONTACTS", allow: [ana], deny: [bruno] });

    await regra({ ...resposta({ mode: "NOBODY", allow: [ana], deny: [] }), caminho: "/v1/me/privacy/groupAdd", metodo: "PUT" });
    await salvarRegra("groupAdd", { mode: "NOBODY" });
    expect(estadoPrivacidade.get().regras.groupAdd).toEqual({ mode: "NOBODY", allow: [ana], deny: [] });

    await regra({ acao: "falhar", caminho: "/v1/me/privacy/groupAdd", metodo: "PUT", status: 500 });
    await expect(salvarRegra("groupAdd", { mode: "EVERYONE" })).rejects.toMatchObject({ code: "INTERNAL" });
    expect(estadoPrivacidade.get().regras.groupAdd?.mode).toBe("NOBODY");
  });
});

describe("exception buttons and lists", () => {
  const u = (id: string) => ({ id, name: id });
  test.each([
    [{ mode: "EVERYONE", allow: [], deny: [u("a"), u("b")] }, ["Nunca permitir (2)"]],
    [{ mode: "CONTACTS", allow: [u("a")], deny: [] }, ["Sempre permitir (1)", "Nunca permitir"]],
    [{ mode: "NOBODY", allow: [], deny: [u("a")] }, ["Sempre permitir"]],
  ] as const)("%j", (regra, rotulos) => {
    expect(botoesDeExcecao(regra as any).map((b) => b.rotulo)).toEqual(rotulos);
  });

  test("results already in the list are not offered; adding twice keeps one; removing takes it out", () => {
    expect(ofertasDaBusca([u("a"), u("b")], [u("b")])).toEqual([u("a")]);
    expect(incluirNaLista([u("a")], u("a"))).toEqual([u("a")]);
    expect(incluirNaLista([u("a")], u("b"))).toEqual([u("a"), u("b")]);
    expect(tirarDaLista([u("a"), u("b")], "a")).toEqual([u("b")]);
  });
});
