// `sincronia`: pages through the service's change log from the cursor kept in the store. Single-flight with a
// re-run flag: requests during a run make it repeat once after the current pass. A run belongs to the session it
// started under: once that session has ended its pages are dropped, its cursor is never written, and the next
// session's first call starts a run of its own. A run that fails is tried again on a back-off, so that what a
// failed catch-up missed does not wait for the next message or window focus.
import { vooUnico, type EmPassadas, type VooUnico } from "../apoio/vooUnico";
import { estadoGeral } from "../estado/geral";
import { nativo, type Conversa } from "../nativo";
import { servico, type PaginaDeSync } from "../servico";
import { geracaoDaSessao, sessaoVigente } from "../servico/sessao";
import { guardarConversas, ingestao, marcarSaidas } from "./ingestao";
import { segurarEntregues } from "./recibos";

const PAGINAS_POR_PASSADA = 200;
const SEGUIMENTO_MS = 4000;
// Waits before each new try after failed runs in a row; the last one repeats until a run succeeds.
export const ESPERAS_APOS_FALHA_MS = [1000, 2000, 5000, 10_000, 30_000] as const;

interface Corrida {
  geracao: number;
  voo: VooUnico;
  trouxe: boolean;
}

let emCurso: Corrida | null = null;
let parado = false;
let seguimento: ReturnType<typeof setTimeout> | null = null;
let atrasado: ReturnType<typeof setTimeout> | null = null;
let novaTentativa: ReturnType<typeof setTimeout> | null = null;
let falhasSeguidas = 0;

export function sincronizar(): Promise<void> {
  parado = false;
  const geracao = geracaoDaSessao();
  if (emCurso?.geracao === geracao) return emCurso.voo.pedir();
  const corrida: Corrida = { geracao, voo: vooUnico((emPassadas) => rodar(corrida, emPassadas)), trouxe: false };
  emCurso = corrida;
  return corrida.voo.pedir();
}

const vale = (c: Corrida) => !parado && sessaoVigente(c.geracao);

async function rodar(c: Corrida, emPassadas: EmPassadas): Promise<void> {
  await Promise.resolve(); // `emCurso` holds this run before its first step
  estadoGeral.set({ sincronizando: true });
  const soltarEntregues = segurarEntregues();
  try {
    await emPassadas(async () => {
      c.trouxe = false;
      await passarPaginas(c);
    }, () => vale(c));
    if (vale(c)) {
      falhasSeguidas = 0;
      if (novaTentativa) clearTimeout(novaTentativa);
      novaTentativa = null;
    }
    if (c.trouxe && vale(c)) {
      if (seguimento) clearTimeout(seguimento);
      seguimento = setTimeout(() => {
        seguimento = null;
        void sincronizar();
      }, SEGUIMENTO_MS);
    }
  } catch {
    // ends quietly, without a message; the back-off tries again
    if (vale(c)) tentarDeNovo();
  } finally {
    soltarEntregues();
    if (emCurso === c) {
      emCurso = null;
      estadoGeral.set({ sincronizando: false });
      // A run asked for while this one was failing still happens: a reconnect's catch-up would otherwise be lost
      // with the pass that died on the old connection.
      if (c.voo.pedidoPendente() && vale(c)) void sincronizar();
    }
  }
}

type Pagina = PaginaDeSync;

// Lets timers, input and drawing run between two pages of a long backlog.
const ceder = () => new Promise<void>((ok) => setTimeout(ok, 0));

// One pass. The next page is asked for while this one is applied; the cursor is written after each page fully
// applied, so a failure resumes after it. The write goes out without waiting for its answer: the store runs
// commands in the order they are sent, so it still lands after this page and before anything of the next one,
// and a failed write ends the pass at the next page's cursor (the pages after it come again).
async function passarPaginas(c: Corrida): Promise<void> {
  const copias: CopiasDaPassada = new Map();
  let cursor = await nativo.banco.estado("cursor");
  if (!vale(c)) return;
  const pedir = (de: string | null) => {
    const p = servico.sync(de || null);
    p.catch(() => {}); // a page asked ahead and never awaited fails quietly
    return p;
  };
  let gravacao: Promise<unknown> = Promise.resolve();
  try {
    let proxima: Promise<Pagina> | null = pedir(cursor);
    for (let i = 0; i < PAGINAS_POR_PASSADA && proxima && vale(c); i++) {
      const p: Pagina = await proxima;
      if (!vale(c)) return;
      const mais: boolean = p?.hasMore === true;
      const seguinte = typeof p?.cursor === "string" && p.cursor ? p.cursor : null;
      proxima = mais && i + 1 < PAGINAS_POR_PASSADA ? pedir(seguinte ?? cursor) : null;
      await aplicar(c, p, copias);
      if (!sessaoVigente(c.geracao)) return;
      if (seguinte) {
        cursor = seguinte;
        await gravacao;
        gravacao = nativo.banco.definirEstado("cursor", cursor);
        gravacao.catch(() => {}); // awaited before the next write, or at the end of the pass
      }
      if (!mais) return;
      await ceder();
    }
  } finally {
    await gravacao;
  }
}

// The service's copy of each conversation stored in this pass, without its members and last message (storing
// it again keeps the stored ones), and the id of its last message: the copy counts as unread every message the
// conversation had when its page was made.
type CopiasDaPassada = Map<string, { copia: Conversa; ultima: number | null }>;

const idDe = (v: unknown) => (typeof v === "number" && Number.isSafeInteger(v) ? v : null);

// One page into the store; each step checks that its session is still the one in force.
async function aplicar(c: Corrida, p: Pagina, copias: CopiasDaPassada): Promise<void> {
  const conversas = Array.isArray(p?.conversations) ? p.conversations : [];
  const mensagens = Array.isArray(p?.messages) ? p.messages : [];
  const removidas = Array.isArray(p?.removedConversationIds) ? p.removedConversationIds : [];
  if (conversas.length && sessaoVigente(c.geracao)) await guardarConversas(conversas);
  for (const cv of conversas) {
    if (typeof cv?.id !== "string") continue;
    const copia: Conversa = { ...cv };
    delete copia.members;
    delete copia.lastMessage;
    copias.set(cv.id, { copia, ultima: idDe(cv.lastMessage?.id) });
  }
  if (mensagens.length && sessaoVigente(c.geracao)) {
    await ingestao(mensagens, "sync");
    c.trouxe = true;
    // Ingesting a message that a stored copy already counted counted it again, whether the copy came in this
    // page or an earlier one (a large account's conversations come pages before their messages): once the
    // page's messages of a conversation are all within its copy, storing the copy again makes the service's
    // count the one kept. A copy is let go once its last message is in.
    const maiores = new Map<string, number>();
    for (const m of mensagens) {
      const id = idDe(m?.id);
      if (typeof m?.conversationId === "string" && id !== null) maiores.set(m.conversationId, Math.max(id, maiores.get(m.conversationId) ?? id));
    }
    const contadasDuasVezes: Conversa[] = [];
    for (const [conversa, maior] of maiores) {
      const guardada = copias.get(conversa);
      if (!guardada || guardada.ultima === null || maior > guardada.ultima) continue;
      contadasDuasVezes.push(guardada.copia);
      if (maior === guardada.ultima) copias.delete(conversa);
    }
    if (contadasDuasVezes.length && sessaoVigente(c.geracao)) await guardarConversas(contadasDuasVezes);
  }
  if (removidas.length && sessaoVigente(c.geracao)) await marcarSaidas(removidas);
}

function tentarDeNovo(): void {
  const espera = ESPERAS_APOS_FALHA_MS[Math.min(falhasSeguidas, ESPERAS_APOS_FALHA_MS.length - 1)];
  falhasSeguidas++;
  if (novaTentativa) clearTimeout(novaTentativa);
  novaTentativa = setTimeout(() => {
    novaTentativa = null;
    void sincronizar();
  }, espera);
}

// A run after a delay; an earlier pending deadline stands, even against a shorter one.
export function sincronizarDepois(ms = 8000): void {
  if (parado || atrasado) return;
  atrasado = setTimeout(() => {
    atrasado = null;
    void sincronizar();
  }, ms);
}

export function pararSincronia(): void {
  parado = true;
  emCurso?.voo.bastaEsta();
  if (seguimento) clearTimeout(seguimento);
  if (atrasado) clearTimeout(atrasado);
  if (novaTentativa) clearTimeout(novaTentativa);
  seguimento = null;
  atrasado = null;
  novaTentativa = null;
  falhasSeguidas = 0;
}
