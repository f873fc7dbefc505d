// `sincronia`: pages through the service's change log from the cursor kept in the store. Single-flight with a
// re-run flag: requests during a run make it repeat once after the current pass.
import { estadoGeral } from "../estado/geral";
import { nativo } from "../nativo";
import { servico } from "../servico";
import { guardarConversas, ingestao, marcarSaidas } from "./ingestao";

const PAGINAS_POR_PASSADA = 200;
const SEGUIMENTO_MS = 4000;

let emCurso: Promise<void> | null = null;
let deNovo = false;
let parado = false;
let trouxe = false;
let seguimento: ReturnType<typeof setTimeout> | null = null;
let atrasado: ReturnType<typeof setTimeout> | null = null;

export function sincronizar(): Promise<void> {
  parado = false;
  if (emCurso) {
    deNovo = true;
    return emCurso;
  }
  const corrida = rodar();
  emCurso = corrida;
  return corrida;
}

async function rodar(): Promise<void> {
  estadoGeral.set({ sincronizando: true });
  try {
    do {
      deNovo = false;
      trouxe = false;
      await passarPaginas();
    } while (deNovo && !parado);
    if (trouxe && !parado) {
      if (seguimento) clearTimeout(seguimento);
      seguimento = setTimeout(() => {
        seguimento = null;
        void sincronizar();
      }, SEGUIMENTO_MS);
    }
  } catch {
    // ends quietly: a timer, a reconnect or the next event starts the next run
  } finally {
    estadoGeral.set({ sincronizando: false });
    emCurso = null;
  }
}

// One pass; the cursor is written after each page fully applied, so a failure resumes after it.
async function passarPaginas(): Promise<void> {
  let cursor = await nativo.banco.estado("cursor");
  for (let i = 0; i < PAGINAS_POR_PASSADA && !parado; i++) {
    const p = await servico.sync(cursor || null);
    const conversas = Array.isArray(p?.conversations) ? p.conversations : [];
    const mensagens = Array.isArray(p?.messages) ? p.messages : [];
    const removidas = Array.isArray(p?.removedConversationIds) ? p.removedConversationIds : [];
    if (conversas.length) await guardarConversas(conversas);
    if (mensagens.length) {
      await ingestao(mensagens, "sync");
      trouxe = true;
    }
    if (removidas.length) await marcarSaidas(removidas);
    if (typeof p?.cursor === "string" && p.cursor) {
      cursor = p.cursor;
      await nativo.banco.definirEstado("cursor", cursor);
    }
    if (p?.hasMore !== true) return;
  }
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
  deNovo = false;
  if (seguimento) clearTimeout(seguimento);
  if (atrasado) clearTimeout(atrasado);
  seguimento = null;
  atrasado = null;
}
