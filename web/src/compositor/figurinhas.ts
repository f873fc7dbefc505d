// `estadoFigurinhas`: the sticker catalogue and the recently used stickers, cached in the web view's local storage
// so that the picker and the bubbles have stickers before the service answers.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { servico } from "../servico";
import type { Figurinha } from "../saida/tipos";

export interface Pacote {
  id: string;
  title: string;
  kind: string;
  installed: boolean;
  mine: boolean;
  coverUrl: string | null;
  stickers: Figurinha[];
}

const PACOTES = "figurinhas.pacotes";
const RECENTES = "figurinhas.recentes";
export const MAXIMO_DE_RECENTES = 24;

// A missing key, an unreadable value or a storage failure gives the default.
export function lerDoArmazenamento<T>(chave: string, padrao: T): T {
  try {
    const texto = globalThis.localStorage?.getItem(chave);
    if (texto == null) return padrao;
    const valor = JSON.parse(texto);
    if (Array.isArray(padrao) !== Array.isArray(valor) || valor === null) return padrao;
    return valor as T;
  } catch {
    return padrao;
  }
}

export function gravarNoArmazenamento(chave: string, valor: unknown): void {
  try {
    globalThis.localStorage?.setItem(chave, JSON.stringify(valor));
  } catch {
    // the value stays in memory only
  }
}

interface EstadoFigurinhas {
  pacotes: Pacote[];
  recentes: Figurinha[];
  carregado: boolean;
}

const loja = createStore<EstadoFigurinhas>(() => ({
  pacotes: lerDoArmazenamento<Pacote[]>(PACOTES, []),
  recentes: lerDoArmazenamento<Figurinha[]>(RECENTES, []),
  carregado: false,
}));

export const estadoFigurinhas = { get: loja.getState, set: loja.setState, subscribe: loja.subscribe };
export const useFigurinhas = <T,>(seletor: (e: EstadoFigurinhas) => T): T => useStore(loja, seletor);

let emCurso: Promise<void> | null = null;

// Loads the catalogue once per page life, or again with `forcar`; concurrent callers share one request and
// failures keep the cached packs.
export function carregarFigurinhas(forcar = false): Promise<void> {
  if (loja.getState().carregado && !forcar) return Promise.resolve();
  if (emCurso) return emCurso;
  emCurso = (async () => {
    try {
      const r = await servico.figurinhas();
      const pacotes = (Array.isArray(r?.packs) ? r.packs : []) as Pacote[];
      gravarNoArmazenamento(PACOTES, pacotes);
      loja.setState({ pacotes, carregado: true });
    } catch {
      // silent: the cached packs stay
    } finally {
      emCurso = null;
    }
  })();
  return emCurso;
}

// The packs the picker shows: with stickers, and other people's packs only when installed or mine.
export function pacotesVisiveis(pacotes: Pacote[]): Pacote[] {
  return pacotes.filter(
    (p) => Array.isArray(p.stickers) && p.stickers.length > 0 && (p.kind !== "user" || p.installed || p.mine),
  );
}

export function usarFigurinha(f: Figurinha): void {
  const recentes = [
    f,
    ...loja.getState().recentes.filter((r) => !(r.packId === f.packId && r.stickerId === f.stickerId)),
  ].slice(0, MAXIMO_DE_RECENTES);
  gravarNoArmazenamento(RECENTES, recentes);
  loja.setState({ recentes });
}
