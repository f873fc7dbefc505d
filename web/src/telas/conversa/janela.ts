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
// so nothing older than it remains (the history was cleared).
export function juntarMaisNovas(carregadas: readonly Mensagem[], resposta: readonly Mensagem[], limite: number): Mensagem[] {
  const comId = resposta.filter(temId);
  const desde = comId.length < limite ? -Infinity : comId[0].id;
  const antigas = porChave(carregadas);
  const fora = carregadas.filter((m) => temId(m) && m.id < desde);
  const dentro = resposta.map((m) => mesmoQuando(antigas, m));
  const juntas = fora.concat(dentro);
  return juntas.length === carregadas.length && juntas.every((m, i) => m === carregadas[i]) ? (carregadas as Mensagem[]) : juntas;
}

// An older page (server messages before the oldest loaded one) goes in front of the loaded messages.
export function juntarAntigas(carregadas: readonly Mensagem[], lidas: readonly Mensagem[]): Mensagem[] {
  const primeira = carregadas.find(temId);
  const ja = porChave(carregadas);
  const novas = lidas.filter((m) => temId(m) && (primeira == null || m.id < (primeira.id as number)) && !ja.has(chaveDe(m)));
  return novas.length ? novas.concat(carregadas) : (carregadas as Mensagem[]);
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
