// Waiting in end-to-end tests: polls `condicao` every 100 ms until it answers something truthy, which is
// returned, or fails after `ms` milliseconds naming what did not happen.
export async function ate(condicao, ms, oQue) {
  const fim = Date.now() + ms;
  for (;;) {
    const v = await condicao();
    if (v) return v;
    if (Date.now() > fim) throw new Error(`${oQue}: não aconteceu em ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
