// @vitest-environment jsdom
// The windowed message list in a document with a fixed layout (a 600 px viewport, 50 px rows): which rows are
// in the document for a scroll position, where the reader stays when an older page comes in above, the bottom
// followed on new messages, and bubbles already drawn not drawn again when rows are added.
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { act, createRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { Mensagem } from "../../nativo";
import { criarLinhas } from "./janela";
import { permissoes } from "./logica";
import { ListaDeMensagens, type ContextoDasBolhas, type ControleDaLista, type PropsDaListaDeMensagens } from "./listaDeMensagens";

// Every drawing of a bubble, by message key (the real bubble is memoised the same way).
const desenhos = vi.hoisted(() => new Map<string, number>());
vi.mock("../../bolhas/bolha", async () => {
  const { createElement, memo } = await import("react");
  return {
    Bolha: memo(function Bolha(p: { mensagem: Mensagem }) {
      const k = String(p.mensagem.key);
      desenhos.set(k, (desenhos.get(k) ?? 0) + 1);
      return createElement("div", { className: "linha", "data-id": p.mensagem.id }, String(p.mensagem.content));
    }),
  };
});

const VISIVEL = 600;
const LINHA = 50;
const TOPO = 80;

const posicoes = new WeakMap<Element, number>();
const propriedades = ["offsetHeight", "offsetWidth", "clientHeight", "scrollHeight", "scrollTop"] as const;
const originais = new Map<string, PropertyDescriptor | undefined>();
beforeAll(() => {
  (globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;
  for (const p of propriedades) originais.set(p, Object.getOwnPropertyDescriptor(HTMLElement.prototype, p));
  const rolagem = (e: Element) => e.classList.contains("mensagens");
  Object.defineProperties(HTMLElement.prototype, {
    offsetHeight: { configurable: true, get() { return rolagem(this) ? VISIVEL : this.classList.contains("grupo-da-linha") ? LINHA : 0; } },
    offsetWidth: { configurable: true, get() { return 400; } },
    clientHeight: { configurable: true, get() { return rolagem(this) ? VISIVEL : 0; } },
    scrollHeight: {
      configurable: true,
      get() { return parseFloat((this.querySelector(".mensagens-janela") as HTMLElement | null)?.style.height ?? "0") || 0; },
    },
    scrollTop: {
      configurable: true,
      // A shorter content pulls the position back, as in the web view.
      get() { return Math.min(posicoes.get(this) ?? 0, Math.max(0, this.scrollHeight - this.clientHeight)); },
      // As in the web view, a new position is announced by a scroll event after the current task.
      set(v: number) {
        posicoes.set(this, Math.min(Math.max(0, v), Math.max(0, this.scrollHeight - this.clientHeight)));
        queueMicrotask(() => this.dispatchEvent(new Event("scroll")));
      },
    },
  });
  (HTMLElement.prototype as any).scrollTo = function (o: ScrollToOptions) {
    if (o.top != null) this.scrollTop = o.top;
  };
});
afterAll(() => {
  // The list's timers (the end of a scroll) stop with it, before the document goes away.
  act(() => raiz?.unmount());
  for (const [p, d] of originais) {
    if (d) Object.defineProperty(HTMLElement.prototype, p, d);
    else delete (HTMLElement.prototype as any)[p];
  }
});

// Messages with ids de..ate, one a minute on one day, so that only the first row carries a day separator.
const mensagens = (de: number, ate: number): Mensagem[] =>
  Array.from({ length: ate - de + 1 }, (_, i) => ({
    key: `k${de + i}`,
    id: de + i,
    senderId: "ana",
    content: `m${de + i}`,
    createdAt: new Date(2026, 11, 1, 0, de + i).toISOString(),
  }));

const nada = () => {};
const ctx: ContextoDasBolhas = {
  eu: "eu",
  p: permissoes({ id: "c", type: "DIRECT" }),
  mencoes: [],
  reacoes: null,
  marcas: {},
  destaque: null,
  locais: {},
  tabulavel: null,
  aoAgir: nada,
  aoReagir: nada,
  irPara: nada,
  abrirMidia: nada,
  aoBotao: null,
};

let raiz: Root;
let caixa: HTMLDivElement;
let grudar: { current: boolean };
const controle = createRef<ControleDaLista>();
const paraLinhas = criarLinhas();

// Lets the frames after a change run (measurements and scroll corrections come in animation frames).
const quadro = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const quadros = () =>
  act(async () => {
    for (let i = 0; i < 4; i++) await quadro();
  });

async function desenhar(ms: Mensagem[], extra: Partial<PropsDaListaDeMensagens> = {}) {
  await act(async () =>
    raiz.render(
      <ListaDeMensagens
        ref={controle}
        linhas={paraLinhas(ms, null, "eu", new Date(2026, 11, 20))}
        ctx={ctx}
        inicioAlcancado={false}
        carregando={false}
        outrosDigitando={false}
        grudarNoFim={grudar}
        aoRolar={(el) => {
          grudar.current = el.scrollHeight - el.scrollTop - el.clientHeight < 80;
        }}
        aoVerLinhas={null}
        {...extra}
      />,
    ),
  );
  await quadros();
}
const el = () => caixa.querySelector(".mensagens") as HTMLDivElement;
const desenhadas = () => [...caixa.querySelectorAll(".linha")].map((l) => Number(l.getAttribute("data-id")));
const rolarPara = async (topo: number) => {
  await act(async () => {
    el().scrollTop = topo;
  });
  await quadros();
};
// The id of the first drawn row showing at the top of the viewport (rows not drawn yet are placed by estimate).
const noTopo = () => {
  const topo = el().scrollTop;
  const l = [...caixa.querySelectorAll<HTMLElement>(".grupo-da-linha")].find((g) => {
    const y = parseFloat(g.style.top);
    const proxima = g.nextElementSibling as HTMLElement | null;
    return topo < (proxima ? parseFloat(proxima.style.top) : y + LINHA);
  });
  return Number(l?.querySelector(".linha")?.getAttribute("data-id"));
};

beforeEach(() => {
  desenhos.clear();
  grudar = { current: true };
  caixa?.remove();
  caixa = document.createElement("div");
  document.body.append(caixa);
  raiz = createRoot(caixa);
});

describe("message window", () => {
  test("opening draws only the rows near the bottom; scrolling draws the rows of the new place", async () => {
    const ms = mensagens(1, 2000);
    await desenhar(ms);
    expect(el().scrollTop).toBe(el().scrollHeight - VISIVEL);
    let d = desenhadas();
    expect(d).toContain(2000);
    expect(d).not.toContain(1);
    expect(d.length).toBeLessThan(VISIVEL / LINHA + 20);

    await rolarPara(el().scrollHeight / 2);
    d = desenhadas();
    const topo = noTopo();
    expect(topo).toBeGreaterThan(500);
    expect(topo).toBeLessThan(1500);
    expect(d).toContain(topo + VISIVEL / LINHA - 1); // the whole viewport is drawn
    expect(d).not.toContain(2000);
    expect(d.length).toBeLessThan(VISIVEL / LINHA + 20);
    expect(grudar.current).toBe(false);
  });

  test.each([
    ["at the very top, with the spinner of the page showing", 0],
    ["a few rows down", TOPO + LINHA + 20 * LINHA],
  ])("an older page above keeps the reader on the same row and draws none of the rows again (%s)", async (_n, posicao) => {
    const ms = mensagens(1001, 1200);
    await desenhar(ms);
    await rolarPara(posicao);
    await desenhar(ms, { carregando: true });
    const leitor = noTopo();
    const desvio = () => el().scrollTop - parseFloat(caixa.querySelector<HTMLElement>(`.linha[data-id="${leitor}"]`)!.parentElement!.style.top);
    const antes = { desvio: desvio(), desenhos: new Map(desenhos), desenhadas: desenhadas() };

    await desenhar([...mensagens(941, 1000), ...ms]);
    // The reader's row is where it was on screen, give or take the estimate error of the one row drawn just
    // above it in view (12 px here), which is measured only once it is drawn.
    expect(Math.abs(desvio() - antes.desvio)).toBeLessThanOrEqual(12);
    expect(el().scrollTop).toBeGreaterThan(50 * LINHA);
    const ainda = antes.desenhadas.filter((id) => desenhadas().includes(id));
    expect(ainda.length).toBeGreaterThan(VISIVEL / LINHA - 2);
    // The old first row now follows a row of the same sender and day: its grouping changed, so it is drawn again.
    for (const id of ainda) if (id !== 1001) expect(desenhos.get(`k${id}`)).toBe(antes.desenhos.get(`k${id}`));
  });

  test("at the bottom a new message is followed; scrolled up, the reader stays where he is", async () => {
    const ms = mensagens(1, 300);
    await desenhar(ms);
    const comNova = [...ms, ...mensagens(301, 301)];
    await desenhar(comNova);
    expect(el().scrollTop).toBe(el().scrollHeight - VISIVEL);
    expect(desenhadas()).toContain(301);
    expect(desenhos.get("k300")).toBe(1);

    await rolarPara(TOPO + LINHA + 100 * LINHA);
    const topo = el().scrollTop;
    await desenhar([...comNova, ...mensagens(302, 302)]);
    expect(el().scrollTop).toBe(topo);
    expect(desenhadas()).not.toContain(302);
  });

  test("going to a row far from the drawn ones draws it", async () => {
    await desenhar(mensagens(1, 2000));
    await act(async () => controle.current!.centrar(99)); // the 100th row
    await quadros();
    expect(desenhadas()).toContain(100);
  });
});
