// Single flight with a re-run flag: requests during a pass share the run and cost one more pass; a pass that
// waits first owns the requests made while it waited; `seguir` and `bastaEsta` end the run; a failed run
// leaves no run behind.
import { expect, test } from "vitest";
import { vooUnico, type Passada } from "./vooUnico";

// A pass that stays open until `soltar()`, recording when each pass starts.
function passadaControlada(aoComecar: (aPartirDaqui: () => void) => void = () => {}) {
  const comecos: number[] = [];
  let soltar: () => void = () => {};
  const passada: Passada = (aPartirDaqui) => {
    comecos.push(comecos.length + 1);
    aoComecar(aPartirDaqui);
    return new Promise<void>((ok) => (soltar = ok));
  };
  return { comecos, passada, soltar: () => soltar() };
}
const umPasso = () => new Promise((ok) => setTimeout(ok, 0));

test("requests during a pass join the run and make exactly one more pass", async () => {
  const p = passadaControlada();
  const voo = vooUnico((emPassadas) => emPassadas(p.passada));
  const primeira = voo.pedir();
  await umPasso();
  const outras = [voo.pedir(), voo.pedir(), voo.pedir()];
  for (const o of outras) expect(o).toBe(primeira);
  expect(voo.emVoo()).toBe(true);
  p.soltar();
  await umPasso();
  expect(p.comecos).toEqual([1, 2]);
  p.soltar();
  await primeira;
  expect(p.comecos).toEqual([1, 2]);
  expect(voo.emVoo()).toBe(false);
  // Once ended, the next request starts a new run.
  const nova = voo.pedir();
  expect(nova).not.toBe(primeira);
  await umPasso();
  p.soltar();
  await nova;
  expect(p.comecos).toEqual([1, 2, 3]);
});

test.each([
  ["a request before aPartirDaqui() belongs to the pass that calls it", "antes", [1]],
  ["a request after aPartirDaqui() makes one more pass", "depois", [1, 2]],
  ["bastaEsta() drops the requests made so far", "basta", [1]],
  ["seguir() false ends the run despite a request", "parar", [1]],
] as const)("%s", async (_, caso, esperado) => {
  let seguir = true;
  let marcar: () => void = () => {};
  const p = passadaControlada((aPartirDaqui) => (marcar = aPartirDaqui));
  const voo = vooUnico((emPassadas) => emPassadas(p.passada, () => seguir));
  const run = voo.pedir();
  await umPasso();
  if (caso === "antes") {
    void voo.pedir();
    marcar();
  } else if (caso === "depois") {
    marcar();
    void voo.pedir();
  } else if (caso === "basta") {
    void voo.pedir();
    voo.bastaEsta();
  } else {
    void voo.pedir();
    seguir = false;
  }
  p.soltar();
  await umPasso();
  if (p.comecos.length > 1) p.soltar();
  await run;
  expect(p.comecos).toEqual(esperado);
});

test("a run that fails rejects its callers and the next request starts afresh", async () => {
  let falhar = true;
  let vezes = 0;
  const voo = vooUnico((emPassadas) =>
    emPassadas(async () => {
      vezes += 1;
      if (falhar) throw new Error("caiu");
    }),
  );
  await expect(voo.pedir()).rejects.toThrow("caiu");
  expect(voo.emVoo()).toBe(false);
  falhar = false;
  await expect(voo.pedir()).resolves.toBeUndefined();
  expect(vezes).toBe(2);
});

test("a request made during a pass that fails stays pending for the caller to run", async () => {
  let soltar: (e: Error) => void = () => {};
  let pendente: boolean | null = null;
  const voo = vooUnico(async (emPassadas) => {
    try {
      await emPassadas(() => new Promise<void>((_, falha) => (soltar = falha)));
    } finally {
      pendente = voo.pedidoPendente();
    }
  });
  const run = voo.pedir();
  await umPasso();
  void voo.pedir().catch(() => {});
  soltar(new Error("caiu"));
  await expect(run).rejects.toThrow("caiu");
  expect(pendente).toBe(true);
});
