// `origemDaApi`: the service's origin, a build setting (VITE_ORIGEM_DA_API). Development and test builds default to
// the local service on port 4477. The test build's shell may hand the page another origin at start
// (`window.quorlaOrigemDoServico`), so that each test application talks to its own local service.
// White space and trailing slashes are removed once, here.
const PADRAO = "http://localhost:4477";

declare global {
  interface Window {
    quorlaOrigemDoServico?: string;
  }
}

const dadaPeloShell = typeof window === "undefined" ? undefined : window.quorlaOrigemDoServico;

export const origemDaApi: string = String(dadaPeloShell ?? import.meta.env.VITE_ORIGEM_DA_API ?? PADRAO)
  .trim()
  .replace(/\/+$/, "");
