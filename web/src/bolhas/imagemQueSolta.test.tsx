// @vitest-environment jsdom
import { expect, test } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { ImagemQueSolta } from "./imagemQueSolta";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

test("the picture draws as an <img> and, once its row leaves the page, the element keeps no source", () => {
  const caixa = document.createElement("div");
  document.body.append(caixa);
  const raiz = createRoot(caixa);
  act(() => raiz.render(<ImagemQueSolta src="asset://localhost/%2Fm%2Ffoto.png" alt="" loading="lazy" />));
  const img = caixa.querySelector("img")!;
  expect(img.getAttribute("src")).toBe("asset://localhost/%2Fm%2Ffoto.png");
  expect(img.getAttribute("loading")).toBe("lazy");
  act(() => raiz.render(<span />));
  expect(img.isConnected).toBe(false);
  expect(img.hasAttribute("src")).toBe(false);
  act(() => raiz.unmount());
});
