// `enderecoDoMapa`: the external web map that location messages open, a build setting (VITE_ENDERECO_DO_MAPA).
const PADRAO = "https://www.google.com";

export const enderecoDoMapa: string = String(import.meta.env.VITE_ENDERECO_DO_MAPA ?? PADRAO).trim();
