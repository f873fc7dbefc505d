// Waiting for a condition in the page's flow tests. It polls through setImmediate, so it also works while the
// tests fake setTimeout and setInterval.
export async function ate(condicao: () => boolean | Promise<boolean>, ms = 8000, oQue = "a condição"): Promise<void> {
  const fim = performance.now() + ms;
  while (!(await condicao())) {
    if (performance.now() > fim) throw new Error(`${oQue} não se cumpriu em ${ms} ms`);
    await new Promise((ok) => setImmediate(ok));
  }
}

// A real pause that fake timers do not hold up.
export async function dormir(ms: number): Promise<void> {
  const fim = performance.now() + ms;
  while (performance.now() < fim) await new Promise((ok) => setImmediate(ok));
}

export const ultimo = <T>(xs: T[]): T | undefined => xs[xs.length - 1];
