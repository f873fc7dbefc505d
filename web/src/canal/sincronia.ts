// `sincronia`: pages through the service's change log from the cursor kept in the store. Single-flight with a
// re-run flag: requests during a run make it repeat once after the current pass. A run belongs to the session it
// started under: once that session has ended its pages are dropped, its cursor is never written, and the next
// session's first call starts a run of its own. A run that fails is tried again on a back-off, so that what a
// failed catch-up missed does not wait for the next message or window focus.
import { vooUnico, type EmPassadas, type VooUnico } from "../apoio/vooUnico";
import { estadoGeral, meuId } from "../estado/geral";
import { nativo, type Mensagem } from "../nativo";
import { servico, type PaginaDeSync } from "../servico";
import { geracaoDaSessao, sessaoVigente } from "../servico/sessao";
import { guardarConversas, ingestao, marcarSaidas } from "./ingestao";
import { agendarEntregue, segurarEntregues } from "./recibos";

const PAGINAS_POR_PASSADA = 200;
// Pages whose writes may be out at once: the store always holds the next page's, whatever holds this thread
// meanwhile (the list drawn again, a page read in).
const PAGINAS_EM_VOO = 2;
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
let aoPedir: (() => void)[] = [];

// Resolves once the next page is asked of the service, or a run ends or stops without asking one. The
// signed-in screen's first draw waits for it (conta.ts).
export function proximoPedido(): Promise<void> {
  return new Promise((ok) => aoPedir.push(ok));
}

function pediu(): void {
  const esperando = aoPedir;
  aoPedir = [];
  for (const ok of esperando) ok();
}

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
    pediu();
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

// One pass. The next page is asked for while this one is applied, and its writes go to the store before this
// one's answers are back: the store runs them in the order they were sent, so it never waits for the page
// between two pages. A page's cursor is written once all its writes were answered, so a failure resumes after
// the last page fully applied; the write goes out without waiting for its answer, behind the next page's
// writes, and a failed write ends the pass one page later (the pages after it come again). A page sent behind
// one that then fails has been stored all the same; it comes again in the next run and is stored as before
// (the store keeps the greater read marks and the first copy of each message).
async function passarPaginas(c: Corrida): Promise<void> {
  const ultimas: UltimasDaPassada = new Map();
  let cursor = await nativo.banco.estado("cursor");
  if (!vale(c)) return;
  const pedir = (de: string | null) => {
    const p = servico.sync(de || null);
    p.catch(() => {}); // a page asked ahead and never awaited fails quietly
    pediu();
    return p;
  };
  let gravacao: Promise<unknown> = Promise.resolve();
  // The pages whose writes went out and are not all answered yet, oldest first.
  const emVoo: Enviada[] = [];
  const fechar = async () => {
    const e = emVoo.shift();
    if (!e) return;
    try {
      await e.feito;
    } catch (falha) {
      emVoo.length = 0; // the pages sent after a failed one are stored, but their cursors are never written
      throw falha;
    }
    if (!sessaoVigente(c.geracao) || !e.cursor) return;
    await gravacao;
    gravacao = nativo.banco.definirEstado("cursor", e.cursor);
    gravacao.catch(() => {}); // awaited before the next write, or at the end of the pass
  };
  const fecharTodas = async () => {
    while (emVoo.length) await fechar();
  };
  try {
    let proxima: Promise<Pagina> | null = pedir(cursor);
    for (let i = 0; i < PAGINAS_POR_PASSADA && proxima && vale(c); i++) {
      const p: Pagina = await proxima;
      if (!vale(c)) break;
      const mais: boolean = p?.hasMore === true;
      const seguinte = typeof p?.cursor === "string" && p.cursor ? p.cursor : null;
      if (seguinte) cursor = seguinte;
      proxima = mais && i + 1 < PAGINAS_POR_PASSADA ? pedir(cursor) : null;
      const enviada = enviar(c, p, ultimas, seguinte);
      emVoo.push(enviada);
      // Conversations left are marked once the page's writes are in; the next page's writes wait for that,
      // or its copy of such a conversation would be marked left after it.
      if (enviada.saidas) await fecharTodas();
      while (emVoo.length > PAGINAS_EM_VOO) await fechar();
      if (!mais) break;
      await ceder();
    }
    await fecharTodas();
  } finally {
    // A pass that fails (a page not fetched, a write refused) still closes the pages sent before, those that
    // succeed, in order.
    await fecharTodas().catch(() => {});
    await gravacao;
  }
}

// The id of the last message of each conversation stored in this pass, as the service's copy gave it: the copy
// already counts as unread, and shows as last, every message the conversation had when its page was made.
type UltimasDaPassada = Map<string, number>;

const idDe = (v: unknown) => (typeof v === "number" && Number.isSafeInteger(v) ? v : null);

// A page whose writes went out: `feito` settles once they are all answered and acted on.
interface Enviada {
  feito: Promise<unknown>;
  cursor: string | null;
  saidas: boolean;
}

// One page into the store: its writes are sent at once, in order; each checks that its session is still the one
// in force.
function enviar(c: Corrida, p: Pagina, ultimas: UltimasDaPassada, cursor: string | null): Enviada {
  const conversas = Array.isArray(p?.conversations) ? p.conversations : [];
  const mensagens = Array.isArray(p?.messages) ? p.messages : [];
  const removidas = Array.isArray(p?.removedConversationIds) ? p.removedConversationIds : [];
  const escritas: Promise<unknown>[] = [];
  if (conversas.length && sessaoVigente(c.geracao)) escritas.push(guardarConversas(conversas));
  for (const cv of conversas) {
    const ultima = idDe(cv?.lastMessage?.id);
    if (typeof cv?.id === "string" && ultima !== null) ultimas.set(cv.id, ultima);
  }
  // Messages that a stored copy of their conversation already holds (a large account's conversations come pages
  // before their messages; a page's own conversations hold its messages) are stored without bringing their
  // conversation up to date, which would count them as unread a second time; their delivered receipts are
  // scheduled here. The others go in as any sync batch.
  const jaContadas: Mensagem[] = [];
  const novas: Mensagem[] = [];
  for (const m of mensagens) {
    const id = idDe(m?.id);
    const ultima = typeof m?.conversationId === "string" ? ultimas.get(m.conversationId) : undefined;
    (ultima !== undefined && id !== null && id <= ultima ? jaContadas : novas).push(m);
  }
  if (novas.length && sessaoVigente(c.geracao)) escritas.push(ingestao(novas, "sync"));
  if (jaContadas.length && sessaoVigente(c.geracao)) {
    escritas.push(
      ingestao(jaContadas, "page").then(() => {
        const entregar = new Map<string, number>();
        for (const m of jaContadas) {
          if (m.senderId !== meuId()) entregar.set(m.conversationId, Math.max(m.id, entregar.get(m.conversationId) ?? m.id));
        }
        for (const [conversa, id] of entregar) agendarEntregue(conversa, id);
      }),
    );
  }
  if (mensagens.length) c.trouxe = true;
  let feito: Promise<unknown> = Promise.all(escritas);
  if (removidas.length) feito = feito.then(() => (sessaoVigente(c.geracao) ? marcarSaidas(removidas) : undefined));
  feito.catch(() => {}); // awaited when the page is closed; a page left unclosed by a failure before it fails quietly
  return { feito, cursor, saidas: removidas.length > 0 };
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
  pediu();
  emCurso?.voo.bastaEsta();
  if (seguimento) clearTimeout(seguimento);
  if (atrasado) clearTimeout(atrasado);
  if (novaTentativa) clearTimeout(novaTentativa);
  seguimento = null;
  atrasado = null;
  novaTentativa = null;
  falhasSeguidas = 0;
}
