// The composer's rules: typing events and draft timers (fake timers), the draft rule against the local service,
// the countdown text, the length limit, sticker recents and visible packs.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { controle, pedidos } from "../testes/apoio";
import { ate } from "../testes/esperas";
import { servico } from "../servico";
import { esquecerSessao, gravarSessao, type Autenticacao } from "../servico";
import { ControleDoCompositor } from "./controle";
import { rascunhos, rascunhosEnviados, salvarRascunho } from "./rascunhos";
import { contagem, emExcesso, podeEnviar, restanteDoModoLento, soAcrescentou, tempoDoModoLento, tituloDoContexto } from "./regras";
import {
  carregarFigurinhas, estadoFigurinhas, lerDoArmazenamento, pacotesVisiveis, usarFigurinha, type Pacote,
} from "./figurinhas";

function novo() {
  const emitidos: [number, string][] = [];
  const salvos: [number, string, string][] = [];
  const t0 = Date.now();
  const c = new ControleDoCompositor({
    emitir: (evento) => emitidos.push([Date.now() - t0, evento]),
    salvarRascunho: (conversa, texto) => salvos.push([Date.now() - t0, conversa, texto]),
  });
  return { c, emitidos, salvos };
}

describe("typing and drafts", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    rascunhos.clear();
    rascunhosEnviados.clear();
  });
  afterEach(() => vi.useRealTimers());

  test("one letter, a second after 1 s: one start; the stop 3 s after the second letter; the draft 1.5 s after it", () => {
    const { c, emitidos, salvos } = novo();
    c.abrir("cnv-1", null);
    c.digitar("o", false);
    vi.advanceTimersByTime(1000);
    c.digitar("oi", false);
    vi.advanceTimersByTime(5000);
    expect(emitidos).toEqual([[0, "typing:start"], [4000, "typing:stop"]]);
    expect(salvos).toEqual([[2500, "cnv-1", "oi"]]);
    expect(rascunhos.get("cnv-1")).toBe("oi");
  });

  test("typing on for longer emits a start at most every 2 s", () => {
    const { c, emitidos } = novo();
    c.abrir("cnv-1", null);
    for (let i = 1; i <= 9; i++) {
      c.digitar("a".repeat(i), false);
      vi.advanceTimersByTime(500);
    }
    expect(emitidos.filter(([, e]) => e === "typing:start").map(([t]) => t)).toEqual([0, 2500]);
  });

  test("a word deleted within 1.5 s stops typing at once and, with no known draft, saves a blank text that sends nothing", async () => {
    const { c, emitidos, salvos } = novo();
    c.abrir("cnv-1", null);
    c.digitar("oi", false);
    vi.advanceTimersByTime(400);
    c.digitar("", false);
    expect(emitidos).toEqual([[0, "typing:start"], [400, "typing:stop"]]);
    vi.advanceTimersByTime(5000);
    expect(emitidos).toHaveLength(2);
    expect(salvos).toEqual([[1900, "cnv-1", ""]]);
  });

  test("a server draft opens the composer and becomes the known draft; leaving 1 s after a keystroke saves at once", () => {
    const { c, emitidos, salvos } = novo();
    expect(c.abrir("cnv-1", "rascunho do celular")).toBe("rascunho do celular");
    expect(rascunhosEnviados.get("cnv-1")).toBe("rascunho do celular");
    c.digitar("rascunho do celular!", false);
    vi.advanceTimersByTime(1000);
    c.fechar();
    expect(salvos).toEqual([[1000, "cnv-1", "rascunho do celular!"]]);
    expect(emitidos.map(([, e]) => e)).toEqual(["typing:start"]); // no stop for the pending pause
    vi.advanceTimersByTime(5000);
    expect(salvos).toHaveLength(1);

    // Coming back: the typed text wins over the server's draft.
    expect(c.abrir("cnv-1", "outro")).toBe("rascunho do celular!");
    expect(rascunhosEnviados.get("cnv-1")).toBe("rascunho do celular");
  });

  test("sending stops typing, empties the composer and forgets the drafts; blank, too long and slow mode send nothing", () => {
    const { c, emitidos, salvos } = novo();
    c.abrir("cnv-1", null);
    c.digitar("  olá  ", false);
    expect(c.enviar(true)).toBeNull();
    expect(c.enviar(false)).toBe("olá");
    expect(c.texto).toBe("");
    expect(rascunhos.has("cnv-1")).toBe(false);
    expect(rascunhosEnviados.has("cnv-1")).toBe(false);
    expect(emitidos.map(([, e]) => e)).toEqual(["typing:start", "typing:stop"]);
    vi.advanceTimersByTime(5000);
    expect(salvos).toEqual([]); // no draft was ever saved: nothing to empty at the service
    c.digitar("   ", false);
    expect(c.enviar(false)).toBeNull();
    c.digitar("x".repeat(8001), false);
    expect(c.enviar(false)).toBeNull();
    c.digitar(" " + "x".repeat(8000) + " ", false);
    expect(c.enviar(false)).toBe("x".repeat(8000));
  });

  test("editing leaves the typed draft alone and Esc puts it back", () => {
    const { c, salvos } = novo();
    c.abrir("cnv-1", null);
    c.digitar("meu rascunho", false);
    vi.advanceTimersByTime(2000);
    expect(c.editar("texto antigo")).toBe("texto antigo");
    c.digitar("texto novo", true);
    vi.advanceTimersByTime(2000);
    expect(rascunhos.get("cnv-1")).toBe("meu rascunho");
    expect(salvos.map(([, , t]) => t)).toEqual(["meu rascunho"]);
    expect(c.sairDaEdicao()).toBe("meu rascunho");
  });
});

describe("the draft rule against the service", () => {
  beforeEach(async () => {
    await controle("POST", "reiniciar");
    await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
    rascunhosEnviados.clear();
  });
  afterEach(() => esquecerSessao());
  const rascunhosNoServico = async () =>
    (await pedidos()).filter((p) => p.caminho.endsWith("/draft")).map((p) => [p.caminho, p.corpo]);

  test("unchanged and unknown blank drafts are not sent; an emptied known draft is; a failure forgets it", async () => {
    await salvarRascunho("cnv-ana", "   "); // nothing known, blank
    await salvarRascunho("cnv-ana", " oi ");
    await salvarRascunho("cnv-ana", " oi "); // unchanged
    await salvarRascunho("cnv-ana", "");
    expect(await rascunhosNoServico()).toEqual([
      ["/v1/conversations/cnv-ana/draft", { text: " oi ", replyToMessageId: null }],
      ["/v1/conversations/cnv-ana/draft", { text: "", replyToMessageId: null }],
    ]);
    await salvarRascunho("cnv-nao-existe", "x");
    expect(rascunhosEnviados.has("cnv-nao-existe")).toBe(false);
  });

  test.each([
    ["a draft seen when the composer opened", "oi"],
    ["a draft saved while typing", null],
  ])("sending after %s empties it at the service, so the sent text never returns as the draft", async (_, doServidor) => {
    if (doServidor) await salvarRascunho("cnv-ana", doServidor);
    const c = new ControleDoCompositor({ emitir: () => {}, salvarRascunho });
    c.abrir("cnv-ana", doServidor);
    c.digitar("oi, tudo bem?", false);
    if (!doServidor) {
      c.fechar(); // leaving saves the typed draft at once
      c.abrir("cnv-ana", null);
    }
    expect(c.enviar(false)).toBe("oi, tudo bem?");
    await ate(async () => (await rascunhosNoServico()).at(-1)?.[1].text === "", 3000, "o rascunho vazio");
    expect((await rascunhosNoServico()).map(([, corpo]) => corpo.text)).toEqual([doServidor ?? "oi, tudo bem?", ""]);
    expect((await servico.conversas.obter("cnv-ana")).draft).toBeNull();
  });
});

test.each([
  [3_600_000, "1:00:00"],
  [1, "0:01"],
  [9_000, "0:09"],
  [20_000, "0:20"],
  [120_000, "2:00"],
  [3_605_000, "1:00:05"],
  [0, "0:00"],
  [-5, "0:00"],
])("tempoDoModoLento(%i) = %s", (ms, texto) => expect(tempoDoModoLento(ms)).toBe(texto));

test("slow mode: 30 s after a message sent 10 s ago leaves 0:20; editing is never held back", () => {
  const agora = 1_000_000;
  const fim = agora - 10_000 + 30_000;
  expect(tempoDoModoLento(restanteDoModoLento(fim, agora, false))).toBe("0:20");
  expect(restanteDoModoLento(fim, agora, true)).toBe(0);
  expect(restanteDoModoLento(null, agora, false)).toBe(0);
  expect(restanteDoModoLento(agora - 1, agora, false)).toBe(0);
});

test.each([
  ["x".repeat(8001), true, -1, false],
  ["x".repeat(8000), false, 0, true],
  ["", false, 8000, false],
  ["  \n ", false, 7996, false],
])("length rules for %#", (texto, excesso, n, pode) => {
  expect(emExcesso(texto)).toBe(excesso);
  expect(contagem(texto)).toBe(n);
  expect(podeEnviar(texto)).toBe(pode);
});

test.each([
  [{ id: 1 }, null, "Editando mensagem"],
  [null, { senderId: "eu" }, "Respondendo a você"],
  [null, { senderId: "ana", senderName: "Ana" }, "Respondendo a Ana"],
  [null, { senderId: "ana" }, "Respondendo a mensagem"],
  [{ id: 1 }, { senderId: "ana", senderName: "Ana" }, "Editando mensagem"],
])("context heading %#", (editando, resposta, titulo) => expect(tituloDoContexto(editando, resposta, "eu")).toBe(titulo));

describe("stickers", () => {
  const f = (n: number) => ({ packId: "p" + (n % 2), stickerId: "s" + n, url: `u${n}`, emoji: "😀", animated: false });

  test("a used sticker moves to the front; the 25th distinct one drops the oldest; recents are stored", () => {
    const guardado = new Map<string, string>();
    (globalThis as any).localStorage = {
      getItem: (k: string) => guardado.get(k) ?? null,
      setItem: (k: string, v: string) => guardado.set(k, v),
    };
    try {
      estadoFigurinhas.set({ recentes: [] });
      for (let n = 1; n <= 24; n++) usarFigurinha(f(n));
      usarFigurinha(f(3));
      expect(estadoFigurinhas.get().recentes.map((r) => r.stickerId).slice(0, 3)).toEqual(["s3", "s24", "s23"]);
      expect(estadoFigurinhas.get().recentes).toHaveLength(24);
      usarFigurinha(f(25));
      const ids = estadoFigurinhas.get().recentes.map((r) => r.stickerId);
      expect(ids).toHaveLength(24);
      expect(ids).not.toContain("s1");
      expect(ids[0]).toBe("s25");
      expect(lerDoArmazenamento("figurinhas.recentes", [])).toEqual(estadoFigurinhas.get().recentes);
      guardado.set("figurinhas.recentes", "{não é json");
      expect(lerDoArmazenamento("figurinhas.recentes", [])).toEqual([]);
    } finally {
      delete (globalThis as any).localStorage;
    }
  });

  test("storage that fails gives defaults and writes are ignored", () => {
    (globalThis as any).localStorage = {
      getItem: () => {
        throw new Error("negado");
      },
      setItem: () => {
        throw new Error("cheio");
      },
    };
    try {
      expect(lerDoArmazenamento("figurinhas.pacotes", [])).toEqual([]);
      expect(() => usarFigurinha(f(1))).not.toThrow();
      expect(estadoFigurinhas.get().recentes[0].stickerId).toBe("s1");
    } finally {
      delete (globalThis as any).localStorage;
    }
  });

  test("visible packs: with stickers, other people's only when installed or mine, in catalogue order", () => {
    const p = (id: string, kind: string, installed: boolean, mine: boolean, n = 1): Pacote => ({
      id, title: id, kind, installed, mine, coverUrl: null, stickers: Array.from({ length: n }, (_, i) => f(i)),
    });
    const lista = [
      p("oficial", "official", false, false), p("vazio", "official", true, true, 0), p("alheio", "user", false, false),
      p("instalado", "user", true, false), p("meu", "user", false, true),
    ];
    expect(pacotesVisiveis(lista).map((x) => x.id)).toEqual(["oficial", "instalado", "meu"]);
  });

  test("the catalogue loads once per page life unless forced, concurrent callers share one request", async () => {
    await controle("POST", "reiniciar");
    await gravarSessao(await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-teste" }));
    try {
      estadoFigurinhas.set({ carregado: false, pacotes: [] });
      await Promise.all([carregarFigurinhas(), carregarFigurinhas()]);
      await carregarFigurinhas();
      const catalogos = async () => (await pedidos()).filter((x) => x.caminho === "/v1/stickers").length;
      expect(await catalogos()).toBe(1);
      expect(estadoFigurinhas.get().carregado).toBe(true);
      expect(estadoFigurinhas.get().pacotes.length).toBeGreaterThan(0);
      await carregarFigurinhas(true);
      expect(await catalogos()).toBe(2);

      await controle("POST", "regras", { acao: "falhar", caminho: "/v1/stickers", status: 500 });
      const antes = estadoFigurinhas.get().pacotes;
      await carregarFigurinhas(true);
      expect(estadoFigurinhas.get().pacotes).toBe(antes);
    } finally {
      await esquecerSessao();
    }
  });
});

// Typed, pasted or inserted text only adds; anything that takes text out (a deletion, a replaced selection, a
// different text) has the text area measured again from its natural height.
test.each([
  ["", "", true],
  ["", "a", true],
  ["ab", "abc", true],
  ["ac", "abc", true],
  ["abc", "xabc", true],
  ["a\nb", "a\n\nb", true],
  ["abc", "ab", false],
  ["abc", "abd", false],
  ["a\n\n\nb", "axyzwb", false],
  ["abc", "", false],
])("soAcrescentou(%j, %j) is %s", (antes, depois, esperado) => {
  expect(soAcrescentou(antes, depois)).toBe(esperado);
});
