// @vitest-environment jsdom
import { expect, test, vi } from "vitest";
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { ImagemQueSolta, VideoQueSolta } from "./imagemQueSolta";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const FONTE = "asset://localhost/%2Fm%2Ffoto.png";

test.each<[string, ReactElement, string[]]>([
  ["a picture", <ImagemQueSolta src={FONTE} alt="" loading="lazy" />, ["src"]],
  ["a video", <VideoQueSolta src={FONTE} poster={FONTE} muted loop autoPlay />, ["src", "poster"]],
])("%s draws with its source and, once its row leaves the page, keeps none", (_, elemento, atributos) => {
  const carregar = vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => {});
  const caixa = document.createElement("div");
  document.body.append(caixa);
  const raiz = createRoot(caixa);
  act(() => raiz.render(elemento));
  const el = caixa.firstElementChild!;
  for (const a of atributos) expect(el.getAttribute(a)).toBe(FONTE);
  act(() => raiz.render(<span />));
  expect(el.isConnected).toBe(false);
  for (const a of atributos) expect(el.hasAttribute(a)).toBe(false);
  // A video lets its player go only with a load after the source went.
  expect(carregar).toHaveBeenCalledTimes(el instanceof HTMLVideoElement ? 1 : 0);
  carregar.mockRestore();
  act(() => raiz.unmount());
});
