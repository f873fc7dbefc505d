// `contagemVistas`: channel messages seen in the conversation view are counted once per page life, sent in
// batches after 800 ms of quiet, at most 100 ids per request.
import { estadoGeral } from "../estado/geral";
import { servico } from "../servico";

export const ESPERA_DAS_VISTAS_MS = 800;
export const VISTAS_POR_PEDIDO = 100;

export const vistasContadas = new Set<number>();
export const vistasPendentes = new Map<string, number[]>();
let relogio: ReturnType<typeof setTimeout> | null = null;

export function marcarVistas(conversa: string, ids: readonly number[]): void {
  const novas: number[] = [];
  for (const id of ids) {
    if (Number.isFinite(id) && id > 0 && !vistasContadas.has(id) && !novas.includes(id)) novas.push(id);
  }
  if (!novas.length) return;
  for (const id of novas) vistasContadas.add(id);
  vistasPendentes.set(conversa, [...(vistasPendentes.get(conversa) ?? []), ...novas]);
  if (relogio !== null) clearTimeout(relogio);
  relogio = setTimeout(() => {
    relogio = null;
    void enviarVistas();
  }, ESPERA_DAS_VISTAS_MS);
}

export function fatiar<T>(lista: readonly T[], tamanho: number): T[][] {
  const fatias: T[][] = [];
  for (let i = 0; i < lista.length; i += tamanho) fatias.push(lista.slice(i, i + tamanho));
  return fatias;
}

// Sends every queued id; a failed slice's ids may count again when seen again.
export async function enviarVistas(): Promise<void> {
  const todas = [...vistasPendentes];
  vistasPendentes.clear();
  const envios: Promise<void>[] = [];
  for (const [conversa, ids] of todas) {
    for (const fatia of fatiar(ids, VISTAS_POR_PEDIDO)) {
      envios.push(
        servico.conversas.vistas(conversa, fatia).then(
          (r) => {
            const lista = Array.isArray(r?.views) ? r.views : [];
            if (!lista.length) return;
            estadoGeral.set((e) => {
              const vistas = { ...e.vistas };
              for (const v of lista) vistas[String(v.messageId)] = v.count;
              return { vistas };
            });
          },
          () => {
            for (const id of fatia) vistasContadas.delete(id);
          },
        ),
      );
    }
  }
  await Promise.all(envios);
}

// The ids of the observed rows that intersect the viewport, as numbers; the rest are dropped.
export function idsVisiveis(entradas: readonly { isIntersecting: boolean; target: { getAttribute(n: string): string | null } }[]): number[] {
  const ids: number[] = [];
  for (const e of entradas) {
    if (!e.isIntersecting) continue;
    const id = Number(e.target.getAttribute("data-id"));
    if (Number.isFinite(id)) ids.push(id);
  }
  return ids;
}
