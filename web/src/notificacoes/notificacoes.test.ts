// New-message notices: the beep while the window has the focus, grouped system notifications otherwise, the
// switches in local storage and the one permission question.
import { beforeEach, describe, expect, test, vi } from "vitest";
import { nativoDeTeste, shellDeTeste, zerarDeTeste } from "../testes/nativoDaMidia";
import { estadoGeral } from "../estado/geral";
import {
  EVENTO_ABRIR_CONVERSA, aoClicarNotificacao, esquecerPermissao, ligarNotificacoes, ligarSom, notificacaoDoGrupo, notificacoesLigadas, notificarNovas,
  permissaoDeNotificar, somLigado, tocarAviso,
} from "./index";

const guardado = new Map<string, string>();
(globalThis as any).localStorage = {
  getItem: (k: string) => guardado.get(k) ?? null,
  setItem: (k: string, v: string) => void guardado.set(k, String(v)),
  removeItem: (k: string) => void guardado.delete(k),
};

// Web Audio as far as the beep uses it: each oscillator made, with its frequency and the schedule of the gain
// that follows it.
const tons: { frequencia: number; inicio: number; ganhos: (string | number)[][] }[] = [];
const contextos: ContextoFalso[] = [];
class ContextoFalso {
  constructor() {
    contextos.push(this);
  }
  currentTime = 10;
  state = "running";
  destination = {};
  resume = async () => void (this.state = "running");
  suspend = async () => void (this.state = "suspended");
  createOscillator() {
    const tom = { frequencia: 0, inicio: -1, ganhos: [] as (string | number)[][] };
    tons.push(tom);
    const osc = {
      type: "",
      frequency: { set value(v: number) { tom.frequencia = v; } },
      connect: () => {},
      start: (t = this.currentTime) => void (tom.inicio = t),
    };
    (this as any).ultimo = tom;
    return osc;
  }
  createGain() {
    const tom = (this as any).ultimo;
    return {
      gain: {
        set value(v: number) { tom.ganhos.push(["valor", v]); },
        cancelScheduledValues: (t: number) => tom.ganhos.push(["cancelar", t]),
        setValueAtTime: (v: number, t: number) => tom.ganhos.push(["set", v, t]),
        exponentialRampToValueAtTime: (v: number, t: number) => tom.ganhos.push(["exp", v, t]),
      },
      connect: () => {},
    };
  }
}
(globalThis as any).AudioContext = ContextoFalso;

const grupo = { id: "cnv-familia", type: "GROUP", title: "Família" };
const direta = { id: "cnv-ana", type: "DIRECT", title: "Ana Souza" };
const msg = (conversationId: string, senderName: string, content: string, extra = {}) => ({
  conversationId, senderId: senderName, senderName, type: "TEXT", content, ...extra,
});

beforeEach(() => {
  zerarDeTeste();
  guardado.clear();
  tons.length = 0;
  contextos.length = 0;
  esquecerPermissao();
  estadoGeral.set({ aberta: "cnv-ana", focada: false, eu: { id: "usr-demo", name: "Eu" } });
  nativoDeTeste.respostas.set("conversa", ({ id }: any) => ({ "cnv-familia": grupo, "cnv-ana": direta })[id as string] ?? null);
  shellDeTeste.respostas.set("notificacao.permissao_concedida", () => true);
  shellDeTeste.respostas.set("notificacao.notificar", () => null);
});

const notificadas = () => shellDeTeste.de("notificacao.notificar").map((a) => [a.titulo, a.corpo]);

describe("in the background", () => {
  test("three messages from two people in a group: one notification with the last sender and (+2)", async () => {
    await notificarNovas([
      msg("cnv-familia", "Carla Dias", "Quem vem?"),
      msg("cnv-familia", "Bruno Lima", "Eu"),
      msg("cnv-familia", "Carla Dias", "Ótimo, até domingo"),
    ]);
    expect(notificadas()).toEqual([["Família", "Carla: Ótimo, até domingo  (+2)"]]);
    expect(tons).toEqual([]);
  });

  test("each notification names its conversation, which a click on it opens", async () => {
    await notificarNovas([msg("cnv-ana", "Ana Souza", "Oi"), msg("cnv-familia", "Carla", "Oi")]);
    expect(shellDeTeste.de("notificacao.notificar").map((a) => a.conversa)).toEqual(["cnv-ana", "cnv-familia"]);
  });

  test("the shell's click event opens the conversation it names, and nothing for a malformed one", () => {
    const abertas: string[] = [];
    const janela = new EventTarget();
    const parar = aoClicarNotificacao((id) => abertas.push(id), janela);
    for (const detalhe of ["cnv-ana", "", 7, null]) {
      janela.dispatchEvent(new CustomEvent(EVENTO_ABRIR_CONVERSA, { detail: detalhe }));
    }
    parar();
    janela.dispatchEvent(new CustomEvent(EVENTO_ABRIR_CONVERSA, { detail: "cnv-familia" }));
    expect(abertas).toEqual(["cnv-ana"]);
  });

  test("one notification per conversation, in the order first met, the open one included", async () => {
    await notificarNovas([
      msg("cnv-ana", "Ana Souza", "Oi"),
      msg("cnv-x", "Zé", "Olá"),
      msg("cnv-ana", "Ana Souza", "Tudo bem?"),
    ]);
    expect(notificadas()).toEqual([
      ["Ana Souza", "Tudo bem?  (+1)"],
      ["Quorla", "Zé: Olá"],
    ]);
  });

  test.each([
    ["the switch is off", () => ligarNotificacoes(false)],
    ["permission is refused", () => {
      shellDeTeste.respostas.set("notificacao.permissao_concedida", () => false);
      shellDeTeste.respostas.set("notificacao.pedir_permissao", () => "denied");
    }],
    ["the permission query fails", () => shellDeTeste.respostas.set("notificacao.permissao_concedida", () => {
      throw new Error("sem serviço");
    })],
  ])("nothing is notified and nothing sounds when %s", async (_n, preparar) => {
    preparar();
    await notificarNovas([msg("cnv-familia", "Carla", "Oi")]);
    expect(notificadas()).toEqual([]);
    expect(tons).toEqual([]);
  });

  test("permission is asked once per page life, also after a refusal", async () => {
    shellDeTeste.respostas.set("notificacao.permissao_concedida", () => false);
    shellDeTeste.respostas.set("notificacao.pedir_permissao", () => "default");
    expect(await Promise.all([permissaoDeNotificar(), permissaoDeNotificar()])).toEqual([false, false]);
    expect(await permissaoDeNotificar()).toBe(false);
    expect(shellDeTeste.de("notificacao.permissao_concedida")).toHaveLength(1);
    expect(shellDeTeste.de("notificacao.pedir_permissao")).toHaveLength(1);
    esquecerPermissao();
    shellDeTeste.respostas.set("notificacao.pedir_permissao", () => "granted");
    expect(await permissaoDeNotificar()).toBe(true);
  });
});

describe("with the window in front", () => {
  beforeEach(() => estadoGeral.set({ focada: true }));

  test("the open conversation gives neither beep nor notification", async () => {
    await notificarNovas([msg("cnv-ana", "Ana", "Oi")]);
    expect(tons).toEqual([]);
    expect(notificadas()).toEqual([]);
  });

  test("another conversation beeps, two tones, without a notification", async () => {
    await notificarNovas([msg("cnv-ana", "Ana", "Oi"), msg("cnv-familia", "Carla", "Oi")]);
    expect(notificadas()).toEqual([]);
    expect(tons.map((t) => [t.frequencia, t.inicio])).toEqual([[880, 10], [1320, 10]]);
    const bipe = (s: number) => [["cancelar", s], ["set", 0.0001, s], ["exp", 0.12, s + 0.015], ["exp", 0.0001, s + 0.22], ["set", 0, s + 0.25]];
    expect(tons[0].ganhos).toEqual([["valor", 0], ...bipe(10)]);
    expect(tons[1].ganhos).toEqual([["valor", 0], ...bipe(10.09)]);
  });

  test("later beeps reuse the two voices, and the context rests between beeps", async () => {
    vi.useFakeTimers();
    try {
      await notificarNovas([msg("cnv-familia", "Carla", "Oi")]);
      const ctx = contextos.at(-1)!;
      expect(ctx.state).toBe("running");
      await vi.advanceTimersByTimeAsync(600);
      expect(ctx.state).toBe("suspended");
      await notificarNovas([msg("cnv-familia", "Carla", "De novo")]);
      await vi.advanceTimersByTimeAsync(0);
      expect([contextos.length, tons.length, ctx.state]).toEqual([1, 2, "running"]);
      expect(tons[0].ganhos.filter((g) => g[0] === "cancelar")).toHaveLength(2);
      await vi.advanceTimersByTimeAsync(600);
      expect(ctx.state).toBe("suspended");
    } finally {
      vi.useRealTimers();
    }
  });

  test("only silent messages: no beep", async () => {
    await notificarNovas([msg("cnv-familia", "Carla", "Oi", { silent: true })]);
    expect(tons).toEqual([]);
  });

  test("the sound switch off: no beep", async () => {
    ligarSom(false);
    await notificarNovas([msg("cnv-familia", "Carla", "Oi")]);
    expect(tons).toEqual([]);
  });
});

describe("switches and texts", () => {
  test.each([
    [null, true], ["1", true], ["0", false], ["sim", true],
  ])("stored %s reads as %s", (valor, ligado) => {
    if (valor !== null) {
      guardado.set("ql.som", valor);
      guardado.set("ql.notificacoes", valor);
    }
    expect([somLigado(), notificacoesLigadas()]).toEqual([ligado, ligado]);
  });

  test("switching writes 1 or 0; a storage that fails reads as on", () => {
    ligarSom(false);
    ligarNotificacoes(true);
    expect([guardado.get("ql.som"), guardado.get("ql.notificacoes")]).toEqual(["0", "1"]);
    const antes = (globalThis as any).localStorage;
    (globalThis as any).localStorage = { getItem: () => { throw new Error("x"); }, setItem: () => { throw new Error("x"); } };
    try {
      expect(somLigado()).toBe(true);
      ligarSom(false);
    } finally {
      (globalThis as any).localStorage = antes;
    }
  });

  test.each([
    ["direct: the sender's name", direta, [msg("cnv-ana", "Ana Souza", "Oi")], ["Ana Souza", "Oi"]],
    ["direct without sender name: the title", direta, [{ conversationId: "cnv-ana", type: "TEXT", content: "Oi" }], ["Ana Souza", "Oi"]],
    ["group without a sender name", grupo, [{ conversationId: "g", type: "TEXT", content: "Oi" }], ["Família", "Oi"]],
    ["unknown conversation", null, [{ conversationId: "g", type: "TEXT", content: "Oi" }], ["Quorla", "Oi"]],
  ])("%s", (_n, conversa, grupoDeMsgs, [titulo, corpo]) => {
    expect(notificacaoDoGrupo(conversa, grupoDeMsgs, "usr-demo")).toEqual({ titulo, corpo });
  });

  test("a beep without Web Audio does nothing", () => {
    const antes = (globalThis as any).AudioContext;
    delete (globalThis as any).AudioContext;
    esquecerPermissao();
    try {
      expect(() => tocarAviso()).not.toThrow();
    } finally {
      (globalThis as any).AudioContext = antes;
    }
  });
});
