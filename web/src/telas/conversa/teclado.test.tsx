// @vitest-environment jsdom
// The keyboard in the conversation header's options menu and in a message's bar, drawn in a document: the
// focus always lands on the control the user goes on with, and Esc closes the innermost thing only.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { Conversa } from "../../nativo";
import { Bolha, type PropsDaBolha } from "../../bolhas/bolha";
import { Compositor } from "../../compositor";
import { itemVizinho, Topo } from "./topo";
import { permissoes } from "./logica";
import { propsDaBolha } from "../../testes/bolhaDeTeste";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

let caixa: HTMLDivElement;
let raiz: Root;
beforeEach(() => {
  caixa = document.createElement("div");
  document.body.appendChild(caixa);
  raiz = createRoot(caixa);
});
afterEach(() => {
  act(() => raiz.unmount());
  caixa.remove();
});

const tecla = (alvo: Element, key: string) =>
  act(() => {
    alvo.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
const focado = () => document.activeElement as HTMLElement;

describe("options menu", () => {
  const conversa = { id: "c1", type: "DIRECT", title: "Bruno Lima", peerId: "u-b", options: {} } as unknown as Conversa;

  test.each([
    ["ArrowDown", null, 0],
    ["ArrowDown", 0, 1],
    ["ArrowDown", 2, 0],
    ["ArrowUp", 0, 2],
    ["ArrowUp", null, 2],
    ["Home", 1, 0],
    ["End", 0, 2],
    ["Tab", 0, null],
  ])("%s from item %s leads to item %s", (key, de, para) => {
    const itens = [0, 1, 2].map(() => document.createElement("button"));
    expect(itemVizinho(itens, de === null ? null : itens[de], key)).toBe(para === null ? null : itens[para]);
  });

  test("↓ opens it on its first item, a page keeps the focus, Esc closes the menu alone and gives the button back", () => {
    const naJanela = vi.fn();
    window.addEventListener("keydown", naJanela);
    act(() => raiz.render(<Topo conversa={conversa} p={permissoes(conversa)} eu="u-eu" painelAberto={false} alternarPainel={() => {}} />));
    const botao = caixa.querySelector<HTMLButtonElement>('button[aria-label="Mais opções"]')!;
    expect(botao.getAttribute("aria-haspopup")).toBe("menu");
    expect(botao.getAttribute("aria-expanded")).toBe("false");
    botao.focus();
    tecla(botao, "ArrowDown");
    expect(botao.getAttribute("aria-expanded")).toBe("true");
    expect(focado().textContent).toContain("Mensagens temporárias");

    // The chosen item goes with its page: the next page's first item has the focus.
    act(() => focado().click());
    expect(focado().getAttribute("role")).toBe("menuitemradio");
    tecla(focado(), "ArrowDown");
    expect(focado().getAttribute("role")).toBe("menuitemradio");

    naJanela.mockClear();
    tecla(focado(), "Escape");
    expect(caixa.querySelector('[role="menu"]')).toBeNull();
    expect(focado()).toBe(botao);
    expect(naJanela).not.toHaveBeenCalled(); // the conversation's own Esc never sees it
    window.removeEventListener("keydown", naJanela);
  });
});

describe("message row", () => {
  const props = (extra: Partial<PropsDaBolha> = {}): PropsDaBolha => propsDaBolha({ key: "k1" }, { focavel: true, ...extra });

  test("its content is out of the accessible tree while the row has the focus, and back once a control inside has it", () => {
    act(() => raiz.render(<Bolha {...props()} />));
    const linha = caixa.querySelector<HTMLElement>(".linha")!;
    const conteudo = linha.querySelector(".bolha")!;
    act(() => linha.focus());
    expect(conteudo.getAttribute("aria-hidden")).toBe("true");
    act(() => linha.querySelector<HTMLButtonElement>('button[aria-label="Reagir"]')!.focus());
    expect(conteudo.getAttribute("aria-hidden")).toBeNull();
    act(() => linha.focus());
    expect(conteudo.getAttribute("aria-hidden")).toBe("true");
  });

  test("Reagir from the keyboard puts the focus on the first choice, and a choice gives it back to the row", () => {
    const aoReagir = vi.fn();
    act(() => raiz.render(<Bolha {...props({ aoReagir })} />));
    const linha = caixa.querySelector<HTMLElement>(".linha")!;
    act(() => linha.querySelector<HTMLButtonElement>('button[aria-label="Reagir"]')!.focus());
    act(() => focado().click());
    expect(focado().classList.contains("reacao-opcao")).toBe(true);
    const emoji = focado().textContent;
    act(() => focado().click());
    expect(aoReagir).toHaveBeenCalledWith(expect.objectContaining({ key: "k1" }), emoji);
    expect(focado()).toBe(linha);
  });
});

describe("composer popups", () => {
  test.each([
    ["Figurinhas", ".figurinhas-painel"],
    ["Opções de envio", ".opcoes-envio"],
  ])("%s opens its panel right after the button in Tab order", (titulo, painel) => {
    act(() =>
      raiz.render(
        <Compositor conversa="cnv-1" resposta={null} editando={null} eu="eu" cancelar={() => {}} enviar={() => {}}
          lentoAte={null} anexar={() => {}} rascunho="oi" figurinha={() => {}} nomeDaConversa="Família" />,
      ),
    );
    const botao = caixa.querySelector<HTMLButtonElement>(`button[title="${titulo}"]`)!;
    act(() => botao.click());
    expect(botao.getAttribute("aria-expanded")).toBe("true");
    expect(botao.nextElementSibling?.matches(painel)).toBe(true);
  });

  test("the text area is described by the conversation's name", () => {
    act(() =>
      raiz.render(
        <Compositor conversa="cnv-1" resposta={null} editando={null} eu="eu" cancelar={() => {}} enviar={() => {}}
          lentoAte={null} rascunho={null} nomeDaConversa="Família" />,
      ),
    );
    const area = caixa.querySelector("textarea")!;
    expect(document.getElementById(area.getAttribute("aria-describedby")!)?.textContent).toBe("Família");
  });
});
