// `ingestao`: every batch of service messages goes through the native `ingerir` before any view shows it; its
// answer drives the views, receipts, missing conversations, notifications, downloads and the badge. Beside it,
// the store updates that the channel and the views share.
import { estadoGeral, marcarMudanca, meuId } from "../estado/geral";
import { nativo, type Conversa, type Json, type Mensagem } from "../nativo";
import { servico } from "../servico";
import { ehApiError } from "../servico/erros";
import { baixarNovos } from "../anexos";
import { notificarNovas } from "../notificacoes";
import { agendarEntregue } from "./recibos";
import { atualizarSelo } from "./selo";

export type Fonte = "sync" | "socket" | "ack" | "page";

export async function ingestao(mensagens: Mensagem[], fonte: Fonte): Promise<void> {
  if (!mensagens.length) return;
  const { aberta, focada } = estadoGeral.get();
  const r = await nativo.banco.ingerir(mensagens as Json[], meuId(), focada ? aberta : null, fonte);
  marcarMudanca({ conversas: true, mensagens: r.conversas });
  for (const [conversa, id] of r.entregar) agendarEntregue(conversa, id);
  for (const id of r.faltando) void buscarConversaFaltando(id);
  if (r.novas.length) void notificarNovas(r.novas).catch(() => {});
  baixarNovos(mensagens);
  void atualizarSelo();
}

export async function guardarConversas(lista: Conversa[]): Promise<void> {
  if (!lista.length) return;
  await nativo.banco.gravarConversas(lista as Json[]);
  marcarMudanca({});
  void atualizarSelo();
}

export async function marcarSaidas(ids: string[]): Promise<void> {
  if (!ids.length) return;
  await nativo.banco.marcarSaida(ids);
  marcarMudanca({});
}

// The service removed us from a conversation, or it went away: read it again; gone or forbidden means left.
export async function conversaRemovida(id: string): Promise<void> {
  try {
    await guardarConversas([await servico.conversas.obter(id)]);
  } catch (e) {
    if (ehApiError(e) && (e.status === 403 || e.status === 404)) {
      try {
        await marcarSaidas([id]);
      } catch {
        // store failures of event handlers are not reported
      }
    }
  }
}

const buscando = new Set<string>();

// A conversation that a message named but the store did not know; one fetch per id at a time.
export async function buscarConversaFaltando(id: string): Promise<void> {
  if (buscando.has(id)) return;
  buscando.add(id);
  try {
    const c = await servico.conversas.obter(id);
    await nativo.banco.gravarConversas([c as Json]);
    marcarMudanca({ mensagens: [id] });
  } catch {
    // the next sync brings it
  } finally {
    buscando.delete(id);
  }
}

export async function mensagemApagada(conversa: string, id: number, escopo = "everyone"): Promise<void> {
  await nativo.banco.apagada(conversa, id, escopo);
  marcarMudanca({ mensagens: [conversa] });
}

export async function ajustarConversaLocal(conversa: string, patch: Record<string, Json>): Promise<void> {
  await nativo.banco.ajustarConversa(conversa, patch);
  marcarMudanca({ mensagens: [conversa] });
}

export async function registrarMinhaLeitura(conversa: string, id: number): Promise<void> {
  await nativo.banco.minhaLeitura(conversa, id, meuId());
  marcarMudanca({});
  void atualizarSelo();
}
