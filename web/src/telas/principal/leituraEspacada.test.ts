// Re-reads spaced out in a burst of changes: the last change is always read, one read at a time.
import { afterEach, expect, test, vi } from "vitest";
import { leituraEspacada } from "./leituraEspacada";

afterEach(() => vi.useRealTimers());

function montar() {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  let fonte = 0;
  const lidos: number[] = [];
  let emVoo = 0;
  let maximo = 0;
  const l = leituraEspacada(
    async () => {
      emVoo += 1;
      maximo = Math.max(maximo, emVoo);
      const v = fonte;
      await new Promise((ok) => setTimeout(ok, 50));
      emVoo -= 1;
      return v;
    },
    (v) => lidos.push(v),
    1000,
  );
  return { l, lidos, mudar: () => ((fonte += 1), l.mudou()), maximo: () => maximo };
}

test("a burst of changes: the first is read at once, the rest once at least 1 s later, ending with the last", async () => {
  const { lidos, mudar, maximo } = montar();
  mudar();
  await vi.advanceTimersByTimeAsync(60);
  expect(lidos).toEqual([1]);
  for (let i = 0; i < 9; i++) {
    mudar();
    await vi.advanceTimersByTimeAsync(100);
  }
  expect(lidos).toEqual([1]);
  await vi.advanceTimersByTimeAsync(1000);
  expect(lidos).toEqual([1, 10]);
  expect(maximo()).toBe(1);
  // after a quiet spell a change is read at once
  await vi.advanceTimersByTimeAsync(5000);
  mudar();
  await vi.advanceTimersByTimeAsync(60);
  expect(lidos).toEqual([1, 10, 11]);
});

test("a failed read keeps what was shown and the next change is read; nothing is applied after parar", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  const lidos: string[] = [];
  let falhar = true;
  const l = leituraEspacada(async () => (falhar ? Promise.reject("falhou") : "lista"), (v) => lidos.push(v), 1000);
  l.mudou();
  await vi.advanceTimersByTimeAsync(10);
  expect(lidos).toEqual([]);
  falhar = false;
  l.mudou();
  await vi.advanceTimersByTimeAsync(1000);
  expect(lidos).toEqual(["lista"]);
  l.mudou();
  l.parar();
  await vi.advanceTimersByTimeAsync(2000);
  expect(lidos).toEqual(["lista"]);
});

test("semEspera: the change waiting for its turn is read at once, and so is the next one", async () => {
  const { l, lidos, mudar } = montar();
  mudar();
  await vi.advanceTimersByTimeAsync(60);
  mudar();
  await vi.advanceTimersByTimeAsync(100);
  expect(lidos).toEqual([1]);
  l.semEspera();
  await vi.advanceTimersByTimeAsync(60);
  expect(lidos).toEqual([1, 2]);
  // told before the change comes (the end of a sync before the view hears of its last page)
  l.semEspera();
  mudar();
  await vi.advanceTimersByTimeAsync(60);
  expect(lidos).toEqual([1, 2, 3]);
});
