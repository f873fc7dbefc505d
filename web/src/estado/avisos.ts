// The toasts: at most 4 on screen, oldest first; each closes itself after its duration.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { anunciar } from "./anunciar";

export type Tom = "erro" | "ok" | "info";
export interface Acao {
  rotulo: string;
  fazer: () => void;
}
export interface Aviso {
  id: number;
  tom: Tom;
  texto: string;
  acao?: Acao;
}

const loja = createStore<{ lista: Aviso[] }>(() => ({ lista: [] }));
let ultimoId = 0;

export const avisos = { get: loja.getState, subscribe: loja.subscribe };
export const useAvisos = () => useStore(loja, (e) => e.lista);

export function avisar(tom: Tom, texto: string, duracaoMs = 4200, acao?: Acao): void {
  const aviso: Aviso = acao ? { id: ++ultimoId, tom, texto, acao } : { id: ++ultimoId, tom, texto };
  loja.setState((e) => ({ lista: [...e.lista.slice(-3), aviso] }));
  anunciar(texto);
  setTimeout(() => fecharAviso(aviso.id), duracaoMs); // never cancelled: a toast already gone is not found
}

export function fecharAviso(id: number): void {
  const lista = loja.getState().lista;
  if (lista.some((a) => a.id === id)) loja.setState({ lista: lista.filter((a) => a.id !== id) });
}
