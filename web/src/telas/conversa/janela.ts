// What the conversation view holds and draws of a long history: merging store pages into the loaded messages
// without replacing unchanged ones, rows built once per message, and the day label kept at the top while
// scrolling. Pure.
import type { Mensagem } from "../../nativo";
import { lerInstante, type Instante } from "../../formatos";
import { linha, type Linha } from "./logica";

const temId = (m: Mensagem): m is Mensagem & { id: number } => typeof m.id === "number" && Number.isFinite(m.id);
const chaveDe = (m: Mensagem) => String(m.key ?? `id:${m.id}`);

// The previous object of a message when the store answered the same content, so that memoised rows skip it.
function mesmoQuando(antigas: ReadonlyMap<string, Mensagem>, nova: Mensagem): Mensagem {
  const antiga = antigas.get(chaveDe(nova));
  return antiga && JSON.stringify(antiga) === JSON.stringify(nova) ? antiga : nova;
}

const porChave = (ms: readonly Mensagem[]) => new Map(ms.map((m) => [chaveDe(m), m] as const));

// The store's newest page (`limite` server messages and every pending one, oldest first) replaces the loaded
// messages it covers; older loaded ones stay. A page shorter than its limit reaches the start of the history,
// so nothing older than it remains (the history was cleared). `ate`: the page was read below that id (a window
// that let the newest messages go), so loaded messages above it stay too.
export function juntarMaisNovas(
  carregadas: readonly Mensagem[],
  resposta: readonly Mensagem[],
  limite: number,
  ate: number = Infinity,
): Mensagem[] {
  const comId = resposta.filter(temId);
  const desde = comId.length < limite ? -Infinity : comId[0].id;
  const antigas = porChave(carregadas);
  const fora = carregadas.filter((m) => temId(m) && m.id < desde);
  const depois = ate === Infinity ? [] : carregadas.filter((m) => temId(m) && m.id > ate);
  const dentro = resposta.map((m) => mesmoQuando(antigas, m));
  const juntas = fora.concat(dentro, depois);
  return juntas.length === carregadas.length && juntas.every((m, i) => m === carregadas[i]) ? (carregadas as Mensagem[]) : juntas;
}

// An older page (server messages before the oldest loaded one) goes in front of the loaded messages.
export function juntarAntigas(carregadas: readonly Mensagem[], lidas: readonly Mensagem[]): Mensagem[] {
  const primeira = carregadas.find(temId);
  const ja = porChave(carregadas);
  const novas = lidas.filter((m) => temId(m) && (primeira == null || m.id < (primeira.id as number)) && !ja.has(chaveDe(m)));
  return novas.length ? novas.concat(carregadas) : (carregadas as Mensagem[]);
}

// The messages a view holds of a long history: a window of pages around the reader. Past `JANELA_MAXIMA` the
// pages farthest from him are let go and read again from the store when he comes back, so that a page costs
// the same at any depth and memory stays bounded. Below the store's largest answer (500 messages), so that one
// read refreshes the whole window.
export const JANELA_MAXIMA = 300;

export interface Janela {
  mensagens: Mensagem[]; // oldest first
  acima: number; // messages let go above the first one (counted for the rows' positions)
  abaixo: number; // messages let go below the last one
  destacada: boolean; // the newest messages were let go: the window ends before them
  menor: number | null; // the oldest server id this view has held
}

export const janelaVazia = (): Janela => ({ mensagens: [], acima: 0, abaixo: 0, destacada: false, menor: null });

const menorEntre = (a: number | null, ms: readonly Mensagem[]) => {
  const p = ms.find(temId);
  return p == null ? a : a == null ? p.id : Math.min(a, p.id);
};
const comIdEm = (ms: readonly Mensagem[]) => ms.reduce((n, m) => n + (temId(m) ? 1 : 0), 0);
export const idMaisNovo = (ms: readonly Mensagem[]): number | null => {
  for (let i = ms.length - 1; i >= 0; i--) if (temId(ms[i])) return ms[i].id as number;
  return null;
};

// Lets go of what passes `maximo`: the oldest messages when the reader is at the bottom (`manterFim`), else the
// newest ones (pending ones included: they come back with the newest page).
export function aparar(j: Janela, manterFim: boolean, maximo = JANELA_MAXIMA): Janela {
  const sobra = j.mensagens.length - maximo;
  if (sobra <= 0) return j;
  if (manterFim) return { ...j, mensagens: j.mensagens.slice(sobra), acima: j.acima + comIdEm(j.mensagens.slice(0, sobra)) };
  return { ...j, mensagens: j.mensagens.slice(0, maximo), abaixo: j.abaixo + comIdEm(j.mensagens.slice(maximo)), destacada: true };
}

// The window after a read of the newest page (or, in a window that let them go, of its own range below `ate`).
export function comMaisNovas(j: Janela, resposta: readonly Mensagem[], limite: number, manterFim: boolean, ate = Infinity): Janela {
  const ms = juntarMaisNovas(j.mensagens, resposta, limite, ate);
  if (ms === j.mensagens) return j;
  return aparar({ ...j, mensagens: ms, menor: menorEntre(j.menor, ms) }, manterFim);
}

// An older page in front; the newest ones go when the window is full.
export function comAntigas(j: Janela, lidas: readonly Mensagem[], maximo = JANELA_MAXIMA): Janela {
  const ms = juntarAntigas(j.mensagens, lidas);
  if (ms === j.mensagens) return j;
  const vieram = ms.length - j.mensagens.length;
  return aparar({ ...j, mensagens: ms, acima: Math.max(0, j.acima - vieram), menor: menorEntre(j.menor, ms) }, false, maximo);
}

// A newer page (server messages after the newest held one, oldest first) at the end; the oldest ones go when the
// window is full. A page shorter than `limite` reaches the newest message: the window follows arrivals again.
export function comNovas(j: Janela, lidas: readonly Mensagem[], limite: number, maximo = JANELA_MAXIMA): Janela {
  const ultima = idMaisNovo(j.mensagens);
  const ja = porChave(j.mensagens);
  const novas = lidas.filter((m) => temId(m) && (ultima == null || m.id > ultima) && !ja.has(chaveDe(m)));
  const chegou = lidas.length < limite;
  const ms = j.mensagens.concat(novas);
  const abaixo = chegou ? 0 : Math.max(0, j.abaixo - novas.length);
  return aparar({ ...j, mensagens: ms, abaixo, destacada: !chegou }, true, maximo);
}

// The window read afresh somewhere else (the newest page, or the pages around a message); the positions of the
// rows keep the count of the messages this view has met.
export function emOutroLugar(j: Janela, mensagens: Mensagem[], destacada: boolean, acimaDoNovo?: number): Janela {
  const total = j.acima + comIdEm(j.mensagens) + j.abaixo;
  const n = comIdEm(mensagens);
  const acima = Math.max(0, destacada ? Math.min(acimaDoNovo ?? j.acima, total - n) : total - n);
  return { mensagens, acima, abaixo: destacada ? Math.max(0, total - n - acima) : 0, destacada, menor: menorEntre(j.menor, mensagens) };
}

// Rows of the loaded messages. A row depends only on its message, the previous one, the unread anchor, the user
// and today's date, so it is built once per message and the same object comes back while those stay.
export function criarLinhas() {
  let cache = new WeakMap<Mensagem, { ant: Mensagem | null; linha: Linha }>();
  let contexto = "";
  return (mensagens: readonly Mensagem[], ancora: number | null, eu: string, agora: Instante = new Date()): Linha[] => {
    const hoje = lerInstante(agora)?.toDateString() ?? "";
    const ctx = `${ancora}|${eu}|${hoje}`;
    if (ctx !== contexto) {
      cache = new WeakMap();
      contexto = ctx;
    }
    return mensagens.map((m, i) => {
      const ant = i > 0 ? mensagens[i - 1] : null;
      const guardada = cache.get(m);
      if (guardada && guardada.ant === ant) return guardada.linha;
      const l = linha(ant, m, ancora, eu, agora);
      cache.set(m, { ant, linha: l });
      return l;
    });
  };
}

// A drawn (or estimated) item of the window: its position in the scrolled content.
export interface Faixa {
  index: number;
  key: string | number | bigint;
  start: number;
  end: number;
}

// The first item whose bottom is below `topo`, by binary search over items in order.
function primeiraAbaixo(itens: readonly Faixa[], topo: number): number {
  let a = 0;
  let b = itens.length;
  while (a < b) {
    const meio = (a + b) >> 1;
    if (itens[meio].end <= topo) a = meio + 1;
    else b = meio;
  }
  return a;
}

// The day label pinned at the top of the list: the day of the row at the top, shown once that day's own
// separator (drawn in its first row, `margem` below the row's start) has gone above the top.
export function diaNoTopo(
  itens: readonly Faixa[],
  diaDoItem: (index: number) => string | null,
  topo: number,
  margem: number,
): string | null {
  let i = primeiraAbaixo(itens, topo);
  if (i >= itens.length) return null;
  for (; i >= 0; i--) {
    const dia = diaDoItem(itens[i].index);
    if (dia != null) return itens[i].start + margem < topo ? dia : null;
  }
  return null;
}
