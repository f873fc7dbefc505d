// `enderecoDoMapa`: the external web map that location messages open, a build setting (VITE_ENDERECO_DO_MAPA).
// The maker supplies the real address when building; this one is the program's own placeholder.
const PADRAO = "https://mapas.quorla.app";

export const enderecoDoMapa: string = String(import.meta.env.VITE_ENDERECO_DO_MAPA ?? PADRAO).trim();
