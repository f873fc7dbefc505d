// Message translation: whether the service offers it, the target languages, the chosen language, the cache of
// translations in local storage and the translations shown under messages (`estadoTraducao`).
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { gravarNoArmazenamento, lerDoArmazenamento } from "../compositor/figurinhas";
import { lerJson } from "../formatos";
import type { Mensagem } from "../nativo";
import { servico, textoDoErro } from "../servico";
import { ehApiError } from "../servico/erros";

export interface Idioma {
  code: string;
  name: string;
}
export interface Traducao {
  text: string;
  from: string;
  to: string;
}
export interface EstadoTraducao {
  ligada: boolean | null;
  idiomas: Idioma[];
  abertas: Record<string, Traducao>;
  traduzindo: Record<string, true>;
}

const loja = createStore<EstadoTraducao>(() => ({ ligada: null, idiomas: [], abertas: {}, traduzindo: {} }));
export const estadoTraducao = { get: loja.getState, set: loja.setState, subscribe: loja.subscribe };
export const useTraducao = <T,>(seletor: (e: EstadoTraducao) => T): T => useStore(loja, seletor);

export const IDIOMA = "traducao.idioma";
export const CACHE = "traducao.cache";
export const MAXIMO_NO_CACHE = 400;
export const LIMITE_DIARIO = "Você chegou ao limite de traduções de hoje. Amanhã libera de novo.";
export const INDISPONIVEL = "A tradução não está disponível agora.";

let pedidoDeIdiomas: Promise<void> | null = null;

// Settles `ligada` and `idiomas` once; concurrent callers share one request, and a failed one is tried again later.
export function carregarIdiomas(): Promise<void> {
  if (loja.getState().ligada !== null) return Promise.resolve();
  return (pedidoDeIdiomas ??= servico.traducao.idiomas().then(
    (r) => {
      pedidoDeIdiomas = null;
      loja.setState({ ligada: !!r?.enabled, idiomas: Array.isArray(r?.languages) ? r.languages : [] });
    },
    () => {
      pedidoDeIdiomas = null;
    },
  ));
}

export function idiomaDoSistema(): string {
  const lingua = (globalThis as any).navigator?.language;
  const texto = typeof lingua === "string" && lingua ? lingua : "pt";
  return texto.split("-")[0].toLowerCase();
}

export function idiomaDaTraducao(): string {
  try {
    const escolhido = globalThis.localStorage?.getItem(IDIOMA);
    if (escolhido) return escolhido;
  } catch {
    // the system language then
  }
  return idiomaDoSistema();
}

export function definirIdioma(codigo: string | null): void {
  try {
    if (codigo) globalThis.localStorage?.setItem(IDIOMA, codigo);
    else globalThis.localStorage?.removeItem(IDIOMA);
  } catch {
    // the choice is not kept
  }
  loja.setState({ abertas: {} });
}

export function textoTraduzivel(m: Mensagem): string | null {
  if (m.deletedAt || m.viewOnce || m.unavailable) return null;
  if (m.type === "POLL") {
    const poll = lerJson(typeof m.content === "string" ? m.content : "");
    if (!poll || typeof poll !== "object" || Array.isArray(poll)) return null;
    const partes = [poll.question, ...(Array.isArray(poll.options) ? poll.options.map((o: any) => o?.text) : [])];
    const texto = partes.filter((p) => typeof p === "string" && p.trim()).join("\n");
    return texto || null;
  }
  if (["SYSTEM", "LOCATION", "CONTACT", "STICKER"].includes(m.type)) return null;
  const texto = typeof m.content === "string" ? m.content.trim() : "";
  return texto || null;
}

type Cache = Record<string, Traducao>;

// Adds one translation as the newest entry and drops the oldest beyond the limit.
export function guardarNoCache(cache: Cache, chave: string, traducao: Traducao, limite = MAXIMO_NO_CACHE): Cache {
  const novo: Cache = { ...cache };
  delete novo[chave];
  novo[chave] = traducao;
  const chaves = Object.keys(novo);
  for (const velha of chaves.slice(0, Math.max(0, chaves.length - limite))) delete novo[velha];
  return novo;
}

function mostrar(chave: string, t: Traducao): void {
  loja.setState((e) => ({ abertas: { ...e.abertas, [chave]: t } }));
}

// Shows the message's translation; answers an error text for the bubble's toast, or null.
export async function traduzirMensagem(m: Mensagem): Promise<string | null> {
  const texto = textoTraduzivel(m);
  if (!texto) return null;
  const chave = String(m.key);
  const idioma = idiomaDaTraducao();
  const noCache = `${chave}|${idioma}`;
  const guardada = lerDoArmazenamento<Cache>(CACHE, {})[noCache];
  if (guardada && guardada.to === idioma) {
    mostrar(chave, guardada);
    return null;
  }
  loja.setState((e) => ({ traduzindo: { ...e.traduzindo, [chave]: true } }));
  try {
    const r = await servico.traducao.traduzir(texto, idioma, typeof m.id === "number" ? m.id : null);
    gravarNoArmazenamento(CACHE, guardarNoCache(lerDoArmazenamento<Cache>(CACHE, {}), noCache, r));
    mostrar(chave, r);
    return null;
  } catch (e) {
    if (ehApiError(e) && (e.details as any)?.reason === "DAILY_LIMIT") return LIMITE_DIARIO;
    if (ehApiError(e) && e.code === "FEATURE_UNAVAILABLE") {
      loja.setState({ ligada: false });
      return INDISPONIVEL;
    }
    return textoDoErro(e);
  } finally {
    loja.setState((e) => {
      const { [chave]: _fim, ...resto } = e.traduzindo;
      return { traduzindo: resto };
    });
  }
}

export function verOriginal(chave: string): void {
  if (!(chave in loja.getState().abertas)) return;
  loja.setState((e) => {
    const { [chave]: _fechada, ...resto } = e.abertas;
    return { abertas: resto };
  });
}

// The language row's choices: the service's languages, or the system language alone; the system's marked.
export function opcoesDeIdioma(idiomas: readonly Idioma[], sistema: string): { code: string; rotulo: string }[] {
  const lista = idiomas.length ? idiomas : [{ code: sistema, name: sistema.toUpperCase() }];
  return lista.map((i) => ({ code: i.code, rotulo: i.code === sistema ? `${i.name} (sistema)` : i.name }));
}
