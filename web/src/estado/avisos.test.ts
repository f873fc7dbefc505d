import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { avisar, avisos, fecharAviso } from "./avisos";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
});

const lista = () => avisos.get().lista.map((a) => [a.id, a.tom, a.texto]);

test("ids count up from 1; two toasts with the same text are two toasts", () => {
  avisar("info", "Oi");
  avisar("info", "Oi");
  expect(lista()).toEqual([[1, "info", "Oi"], [2, "info", "Oi"]]);
});

test("a fifth toast removes the oldest at once; the removed toast's timer then finds nothing", () => {
  vi.runAllTimers();
  for (const t of ["a", "b", "c", "d"]) avisar("erro", t, 1000 + t.charCodeAt(0));
  vi.advanceTimersByTime(500);
  avisar("ok", "e", 10_000);
  expect(lista().map((x) => x[2])).toEqual(["b", "c", "d", "e"]);
  const assinante = vi.fn();
  const parar = avisos.subscribe(assinante);
  vi.advanceTimersByTime(1097 - 500); // "a"'s timer fires: it is gone already
  expect(assinante).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1); // "b" closes after its own duration
  expect(lista().map((x) => x[2])).toEqual(["c", "d", "e"]);
  parar();
});

test("the default duration is 4200 ms; fecharAviso closes one toast early", () => {
  vi.runAllTimers();
  avisar("ok", "Salvo.");
  avisar("info", "Outro", 5000, { rotulo: "Desfazer", fazer: () => {} });
  vi.advanceTimersByTime(4199);
  expect(lista().map((x) => x[2])).toEqual(["Salvo.", "Outro"]);
  vi.advanceTimersByTime(1);
  expect(lista().map((x) => x[2])).toEqual(["Outro"]);
  expect(avisos.get().lista[0].acao?.rotulo).toBe("Desfazer");
  fecharAviso(avisos.get().lista[0].id);
  expect(lista()).toEqual([]);
});
