// The page at rest: when the root element carries data-repouso.
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { OCIOSO_MS, repouso, vigiarRepouso } from "./repouso";

function janelaFalsa() {
  const atributos = new Set<string>();
  const documento = Object.assign(new EventTarget(), {
    visibilityState: "visible",
    focada: true,
    hasFocus: () => documento.focada,
    documentElement: {
      hasAttribute: (n: string) => atributos.has(n),
      toggleAttribute: (n: string, sim: boolean) => (sim ? atributos.add(n) : atributos.delete(n), sim),
      removeAttribute: (n: string) => void atributos.delete(n),
    },
  });
  const janela = Object.assign(new EventTarget(), { document: documento });
  return { janela, documento, repousa: () => atributos.has("data-repouso") };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("rests when untouched for a while, hidden or without the focus; input or the focus coming back wakes it", () => {
  const { janela, documento, repousa } = janelaFalsa();
  const parar = vigiarRepouso(janela as unknown as Window);
  expect(repousa()).toBe(false);

  vi.advanceTimersByTime(OCIOSO_MS - 100);
  janela.dispatchEvent(new Event("pointermove"));
  vi.advanceTimersByTime(OCIOSO_MS - 100);
  expect(repousa()).toBe(false); // the move renewed the wait
  vi.advanceTimersByTime(100);
  expect(repousa()).toBe(true);
  expect(repouso.getState().repousa).toBe(true); // what scripts read follows the attribute
  janela.dispatchEvent(new Event("keydown"));
  expect(repousa()).toBe(false);
  expect(repouso.getState().repousa).toBe(false);

  documento.focada = false;
  janela.dispatchEvent(new Event("blur"));
  expect(repousa()).toBe(true);
  janela.dispatchEvent(new Event("pointermove")); // the pointer over a window in the background
  expect(repousa()).toBe(true);
  vi.advanceTimersByTime(OCIOSO_MS * 3);
  documento.focada = true;
  janela.dispatchEvent(new Event("focus"));
  expect(repousa()).toBe(false);

  documento.visibilityState = "hidden";
  documento.dispatchEvent(new Event("visibilitychange"));
  expect(repousa()).toBe(true);
  documento.visibilityState = "visible";
  documento.dispatchEvent(new Event("visibilitychange"));
  expect(repousa()).toBe(false);

  parar();
  vi.advanceTimersByTime(OCIOSO_MS * 2);
  expect(repousa()).toBe(false);
});
