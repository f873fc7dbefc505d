// `recibos`: delivered and read receipts, debounced per conversation, only the highest id sent; what the service
// confirmed is remembered so that marks only move forward. In memory only.
import { limites } from "../estado/limites";
import { servico } from "../servico";
import { canalConectado, emitirComResposta } from "./tempoReal";

const pendenteEntregue = new Map<string, number>();
const pendenteLida = new Map<string, number>();
const confirmadoEntregue = new Map<string, number>();
const confirmadoLida = new Map<string, number>();
const timers = new Map<string, ReturnType<typeof setTimeout>>();

const RECIBO_MS = 8000;

// While a sync run applies a backlog, delivered receipts whose debounce ran out wait for the run's end: pages
// further apart than the debounce would otherwise send one receipt per conversation per page, each page
// superseding the last. Then each waiting conversation sends its highest id once.
let seguradas = 0;
const esperandoEntregue = new Set<string>();

export function segurarEntregues(): () => void {
  seguradas += 1;
  let solta = false;
  return () => {
    if (solta) return;
    solta = true;
    seguradas -= 1;
    if (seguradas > 0) return;
    const conversas = [...esperandoEntregue];
    esperandoEntregue.clear();
    for (const c of conversas) void enviarEntregue(c);
  };
}

function reiniciarTimer(chave: string, ms: number, f: () => void): void {
  const t = timers.get(chave);
  if (t) clearTimeout(t);
  timers.set(
    chave,
    setTimeout(() => {
      timers.delete(chave);
      f();
    }, ms),
  );
}

const jaConfirmado = (mapa: Map<string, number>, conversa: string, id: number) =>
  (mapa.get(conversa) ?? -Infinity) >= id;

export function agendarEntregue(conversa: string, id: number): void {
  if (jaConfirmado(confirmadoEntregue, conversa, id)) return;
  pendenteEntregue.set(conversa, Math.max(pendenteEntregue.get(conversa) ?? -Infinity, id));
  reiniciarTimer("e:" + conversa, limites.entregueMs, () => {
    if (seguradas > 0) esperandoEntregue.add(conversa);
    else void enviarEntregue(conversa);
  });
}

export function agendarLida(conversa: string, id: number): void {
  if (jaConfirmado(confirmadoLida, conversa, id)) return;
  pendenteLida.set(conversa, Math.max(pendenteLida.get(conversa) ?? -Infinity, id));
  agendarEntregue(conversa, id);
  reiniciarTimer("l:" + conversa, limites.lidaMs, () => void enviarLida(conversa));
}

// One send of a pending receipt. `porRest` is the read receipt's way while the channel is down; delivered
// receipts have none and wait for the next connect.
async function enviar(
  conversa: string,
  pendente: Map<string, number>,
  confirmado: Map<string, number>,
  pelaCanal: (id: number) => Promise<unknown>,
  porRest: ((id: number) => Promise<unknown>) | null,
): Promise<void> {
  const id = pendente.get(conversa);
  if (id === undefined) return;
  if (jaConfirmado(confirmado, conversa, id)) {
    pendente.delete(conversa);
    return;
  }
  const conectado = canalConectado();
  if (!conectado && !porRest) return;
  try {
    await (conectado ? pelaCanal(id) : porRest!(id));
  } catch {
    return; // stays pending for the next connect
  }
  confirmado.set(conversa, Math.max(confirmado.get(conversa) ?? -Infinity, id));
  // A larger id queued during the send stays pending.
  if (pendente.get(conversa) === id) pendente.delete(conversa);
}

const enviarEntregue = (conversa: string) =>
  enviar(
    conversa,
    pendenteEntregue,
    confirmadoEntregue,
    (messageId) => emitirComResposta("message:delivered", { conversationId: conversa, messageId }, RECIBO_MS),
    null,
  );

const enviarLida = (conversa: string) =>
  enviar(
    conversa,
    pendenteLida,
    confirmadoLida,
    (lastReadMessageId) =>
      emitirComResposta("message:read", { conversationId: conversa, lastReadMessageId }, RECIBO_MS),
    (id) => servico.conversas.lida(conversa, id),
  );

// Every connect: all pending receipts go at once.
export function reenviarRecibos(): void {
  for (const c of [...pendenteEntregue.keys()]) void enviarEntregue(c);
  for (const c of [...pendenteLida.keys()]) void enviarLida(c);
}

export function zerarRecibos(): void {
  esperandoEntregue.clear();
  for (const t of timers.values()) clearTimeout(t);
  timers.clear();
  pendenteEntregue.clear();
  pendenteLida.clear();
  confirmadoEntregue.clear();
  confirmadoLida.clear();
}
