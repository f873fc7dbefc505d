// The page's start-up sequence, run once by the root component. Until it is in place the page stays in its
// start-up phase.
export async function iniciarPagina(): Promise<void> {}
