// @vitest-environment jsdom
// A hidden page holds its list still: changes while hidden draw nothing, and the latest value shows with the page.
import { afterAll, beforeAll, expect, test } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { marcarMudanca } from "./geral";
import { useGeralQuandoVisivel } from "./visivel";

let estado: DocumentVisibilityState = "visible";
beforeAll(() => {
  (globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => estado });
});
afterAll(() => {
  delete (document as any).visibilityState;
});
const mostrar = (v: DocumentVisibilityState) => {
  estado = v;
  document.dispatchEvent(new Event("visibilitychange"));
};

test("changes made while the page is hidden draw once, when it shows again", () => {
  const vistos: number[] = [];
  function Versao() {
    vistos.push(useGeralQuandoVisivel((e) => e.versaoConversas));
    return null;
  }
  const raiz = createRoot(document.createElement("div"));
  act(() => raiz.render(<Versao />));
  const inicial = vistos.at(-1)!;

  act(() => marcarMudanca({}));
  expect(vistos.at(-1)).toBe(inicial + 1);

  act(() => mostrar("hidden"));
  const desenhos = vistos.length;
  act(() => {
    for (let i = 0; i < 5; i++) marcarMudanca({});
  });
  expect(vistos.length).toBe(desenhos);

  act(() => mostrar("visible"));
  expect(vistos.at(-1)).toBe(inicial + 6);
  expect(vistos.length).toBe(desenhos + 1);
  act(() => raiz.unmount());
});
