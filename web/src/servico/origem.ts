// `origemDaApi`: the service's origin, a build setting (VITE_ORIGEM_DA_API). Development and test builds default to
// the local service on port 4477. White space and trailing slashes are removed once, here.
const PADRAO = "http://localhost:4477";

export const origemDaApi: string = String(import.meta.env.VITE_ORIGEM_DA_API ?? PADRAO)
  .trim()
  .replace(/\/+$/, "");
