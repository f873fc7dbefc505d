// `estadoGeral`: the page's global store, with the typing and presence operations over it. In memory only.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { limites } from "./limites";
import type { Usuario } from "../nativo";

export type Fase = "iniciando" | "login" | "pronto";
export type Conexao = "desconectado" | "conectando" | "conectado";
export type EstadoDoHistorico = "nada" | "esperando" | "trazendo" | "pronto";

export interface Presenca {
  userId: string;
  online: boolean;
  lastSeenAt: string | null;
}
export interface AoVivo {
  latitude: number;
  longitude: number;
  until: string | null;
  stoppedAt: string | null;
}
export interface Digitando {
  nome: string;
  ate: number; // epoch milliseconds
}

export interface EstadoGeral {
  fase: Fase;
  eu: Usuario | null;
  avisoSaida: string | null;
  // Start-up could not read the keyring: the sentence shown on the splash with "Tentar de novo".
  erroDoCofre: string | null;
  aberta: string | null;
  focada: boolean;
  conexao: Conexao;
  sincronizando: boolean;
  historico: EstadoDoHistorico;
  digitando: Record<string, Record<string, Digitando>>;
  presenca: Record<string, Presenca>;
  versaoConversas: number;
  versaoMensagens: Record<string, number>;
  aoVivo: Record<string, AoVivo>;
  vistas: Record<string, number>;
  versaoPastas: number;
}

const temFoco = () => (typeof document === "undefined" ? true : document.hasFocus());

const loja = createStore<EstadoGeral>(() => ({
  fase: "iniciando",
  eu: null,
  avisoSaida: null,
  erroDoCofre: null,
  aberta: null,
  focada: temFoco(),
  conexao: "desconectado",
  sincronizando: false,
  historico: "nada",
  digitando: {},
  presenca: {},
  versaoConversas: 0,
  versaoMensagens: {},
  aoVivo: {},
  vistas: {},
  versaoPastas: 0,
}));

export const estadoGeral = {
  get: loja.getState,
  set: loja.setState,
  subscribe: loja.subscribe,
};

// A view's subscription to one field or derived value; it redraws only when that value changes.
export function useGeral<T>(seletor: (e: EstadoGeral) => T): T {
  return useStore(loja, seletor);
}

export function meuId(): string {
  return loja.getState().eu?.id ?? "";
}

// The list entries changed since the list last took them: the ids named, or every entry (null) when a change
// did not say which conversations it touched.
let linhasMudadas: Set<string> | null = new Set();

// Takes the list changes gathered so far (null: read the whole list) and starts gathering anew.
export function tomarLinhasMudadas(): ReadonlySet<string> | null {
  const r = linhasMudadas;
  linhasMudadas = new Set();
  return r;
}

// Gives back changes that were taken and could not be read, so the next read includes them.
export function devolverLinhasMudadas(ids: ReadonlySet<string> | null): void {
  if (ids === null || linhasMudadas === null) linhasMudadas = null;
  else for (const id of ids) linhasMudadas.add(id);
}

// Makes the views that watch the list or some conversations' messages read the store again. `linhas` names
// the conversations whose list entries changed; without it a list change may have touched any of them.
export function marcarMudanca({
  conversas,
  mensagens,
  linhas,
}: {
  conversas?: boolean;
  mensagens?: readonly string[];
  linhas?: readonly string[];
}): void {
  if (conversas !== false) {
    if (!linhas) linhasMudadas = null;
    else if (linhasMudadas) for (const id of linhas) linhasMudadas.add(id);
  }
  loja.setState((e) => {
    const parcial: Partial<EstadoGeral> = {};
    if (conversas !== false) parcial.versaoConversas = e.versaoConversas + 1;
    if (mensagens && mensagens.length) {
      const versoes = { ...e.versaoMensagens };
      for (const id of mensagens) versoes[id] = (versoes[id] ?? 0) + 1;
      parcial.versaoMensagens = versoes;
    }
    return parcial;
  });
}

export function marcarDigitando(conversa: string, usuario: string, nome: string): void {
  loja.setState((e) => ({
    digitando: {
      ...e.digitando,
      [conversa]: { ...e.digitando[conversa], [usuario]: { nome, ate: Date.now() + limites.digitandoExpiraMs } },
    },
  }));
}

export function limparDigitando(conversa: string, usuario: string): void {
  const atual = loja.getState().digitando[conversa];
  if (!atual || !(usuario in atual)) return; // nothing to remove: nobody is notified
  const { [usuario]: _removido, ...resto } = atual;
  loja.setState({ digitando: { ...loja.getState().digitando, [conversa]: resto } });
}

export function atualizarPresencas(lista: Presenca[]): void {
  if (!lista.length) return;
  loja.setState((e) => {
    const presenca = { ...e.presenca };
    for (const p of lista) presenca[p.userId] = p;
    return { presenca };
  });
}

// Drops the typing indicators whose time is up; writes only when something went.
export function varrerDigitando(agora = Date.now()): void {
  const digitando = loja.getState().digitando;
  let mudou = false;
  const novo: EstadoGeral["digitando"] = {};
  for (const [conversa, usuarios] of Object.entries(digitando)) {
    const ficam: Record<string, Digitando> = {};
    for (const [id, d] of Object.entries(usuarios)) {
      if (d.ate > agora) ficam[id] = d;
      else mudou = true;
    }
    novo[conversa] = ficam;
  }
  if (mudou) loja.setState({ digitando: novo });
}

const varredura = setInterval(() => varrerDigitando(), 1000);
(varredura as { unref?: () => void }).unref?.();
