// `spoilersVistos`: messages whose covered media the user revealed, remembered by key while the page lives.
import { createStore } from "zustand/vanilla";
import { useSyncExternalStore } from "react";

const loja = createStore<{ vistos: ReadonlySet<string> }>(() => ({ vistos: new Set() }));

export const spoilersVistos = { tem: (chave: string) => loja.getState().vistos.has(chave), subscribe: loja.subscribe };
export function useSpoilerVisto(chave: string): boolean {
  const ler = () => loja.getState().vistos.has(chave);
  return useSyncExternalStore(loja.subscribe, ler, ler);
}

export function revelarSpoiler(chave: string): void {
  if (loja.getState().vistos.has(chave)) return;
  loja.setState((e) => ({ vistos: new Set([...e.vistos, chave]) }));
}
