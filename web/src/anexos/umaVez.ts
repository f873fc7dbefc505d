// View-once messages: the control's label and state, the one opening on the service, and the full-window display
// of the medium it brings (held only while the display is open).
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { avisar } from "../estado/avisos";
import { nomeDaMidia } from "../formatos";
import type { Mensagem } from "../nativo";
import { servico } from "../servico";
import { ehApiError } from "../servico/erros";
import { ingestao } from "../canal/ingestao";
import type { Anexo } from "./endereco";

const abertaPor = (m: Mensagem): string[] => (Array.isArray(m.viewOnceOpenedBy) ? m.viewOnceOpenedBy : []);
const temAnexos = (m: Mensagem) => Array.isArray(m.attachments) && m.attachments.length > 0;

export function rotuloDaUmaVez(m: Mensagem, eu: string, abrindo: boolean): string {
  const abertas = abertaPor(m);
  if (m.senderId === eu) {
    if (abertas.length > 1) return `Aberta por ${abertas.length}`;
    if (abertas.length === 1) return "Aberta";
    return `${nomeDaMidia(m.type)} de visualização única`;
  }
  if (abertas.includes(eu)) return "Aberta";
  if (temAnexos(m)) return abrindo ? "Abrindo…" : `${nomeDaMidia(m.type)} · Toque para ver`;
  return "Não está mais disponível";
}

export function podeAbrirUmaVez(m: Mensagem, eu: string): boolean {
  return m.senderId !== eu && !abertaPor(m).includes(eu) && temAnexos(m) && typeof m.id === "number";
}

export function textoDoErroDaUmaVez(e: unknown): string {
  const motivo = ehApiError(e) ? (e.details as any)?.reason : undefined;
  if (motivo === "ALREADY_OPENED") return "Você já abriu esta mensagem.";
  if (motivo === "EXPIRED") return "Esta mídia não está mais disponível.";
  return "Não deu para abrir agora.";
}

interface EstadoDaUmaVez {
  abrindo: string | null; // key of the message being opened
  tela: { chave: string; anexo: Anexo } | null; // the medium shown full-window, with its message's key
}

const loja = createStore<EstadoDaUmaVez>(() => ({ abrindo: null, tela: null }));
export const estadoUmaVez = { get: loja.getState, subscribe: loja.subscribe };
export const useUmaVez = <T,>(seletor: (e: EstadoDaUmaVez) => T): T => useStore(loja, seletor);

export async function abrirUmaVez(m: Mensagem): Promise<void> {
  if (loja.getState().abrindo !== null || typeof m.publicId !== "string" || !m.publicId) return;
  const chave = String(m.key ?? m.publicId);
  loja.setState({ abrindo: chave });
  try {
    const r = await servico.mensagens.abrirUmaVez(m.publicId);
    const primeiro = Array.isArray(r?.attachments) ? (r.attachments[0] as Anexo | undefined) : undefined;
    if (primeiro) loja.setState({ tela: { chave, anexo: primeiro } });
    if (r?.message) await ingestao([r.message], "ack").catch(() => {});
  } catch (e) {
    avisar("erro", textoDoErroDaUmaVez(e));
  } finally {
    loja.setState({ abrindo: null });
  }
}

export function fecharUmaVez(): void {
  loja.setState({ tela: null });
}
