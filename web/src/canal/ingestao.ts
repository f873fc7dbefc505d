// `ingestao`: every batch of service messages goes through the native `ingerir` before any view shows it; its
// answer drives the views, receipts, missing conversations, notifications and the badge, and whoever listens
// (the media cache) hears what was stored. Beside it, the store updates that the channel and the views share.
import { estadoGeral, marcarMudanca, meuId } from "../estado/geral";
import { nativo, type Conversa, type Json, type Mensagem, type ResultadoDaIngestao } from "../nativo";
import { servico } from "../servico";
import { ehApiError } from "../servico/erros";
import { geracaoDaSessao, sessaoVigente } from "../servico/sessao";
import { notificarNovas } from "../notificacoes";
import { agendarEntregue } from "./recibos";
import { atualizarSelo } from "./selo";

export type Fonte = "sync" | "socket" | "ack" | "page";

export type AoIngerir = (mensagens: readonly Mensagem[], resultado: ResultadoDaIngestao, fonte: Fonte) => void;
const ouvintes: AoIngerir[] = [];

// Told of every batch the store took, after it took it; answers the function that stops telling.
export function aoIngerir(f: AoIngerir): () => void {
  ouvintes.push(f);
  return () => {
    const i = ouvintes.indexOf(f);
    if (i >= 0) ouvintes.splice(i, 1);
  };
}

export async function ingestao(mensagens: Mensagem[], fonte: Fonte): Promise<void> {
  if (!mensagens.length) return;
  const geracao = geracaoDaSessao();
  const { aberta, focada } = estadoGeral.get();
  const r = await nativo.banco.ingerir(mensagens as Json[], meuId(), focada ? aberta : null, fonte);
  if (!sessaoVigente(geracao)) return; // signed out meanwhile: nothing of it may act on the next session
  marcarMudanca({ conversas: true, mensagens: r.conversas, linhas: r.conversas });
  for (const [conversa, id] of r.entregar) agendarEntregue(conversa, id);
  for (const id of r.faltando) void buscarConversaFaltando(id);
  if (r.novas.length) void notificarNovas(r.novas).catch(() => {});
  for (const f of [...ouvintes]) {
    try {
      f(mensagens, r, fonte);
    } catch {
      // one listener's failure is its own
    }
  }
  void atualizarSelo();
}

// The ids the store takes from a list of service conversations (elements without a text id are skipped).
function idsDe(lista: readonly Conversa[]): string[] {
  return lista.flatMap((c) => (c && typeof c.id === "string" ? [c.id] : []));
}

export async function guardarConversas(lista: Conversa[]): Promise<void> {
  if (!lista.length) return;
  await nativo.banco.gravarConversas(lista as Json[]);
  marcarMudanca({ linhas: idsDe(lista) });
  void atualizarSelo();
}

export async function marcarSaidas(ids: string[]): Promise<void> {
  if (!ids.length) return;
  await nativo.banco.marcarSaida(ids);
  marcarMudanca({ linhas: ids });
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
    marcarMudanca({ mensagens: [id], linhas: [id] });
  } catch {
    // the next sync brings it
  } finally {
    buscando.delete(id);
  }
}

export async function mensagemApagada(conversa: string, id: number, escopo = "everyone"): Promise<void> {
  await nativo.banco.apagada(conversa, id, escopo);
  marcarMudanca({ mensagens: [conversa], linhas: [conversa] });
}

export async function ajustarConversaLocal(conversa: string, patch: Record<string, Json>): Promise<void> {
  await nativo.banco.ajustarConversa(conversa, patch);
  marcarMudanca({ mensagens: [conversa], linhas: [conversa] });
}

export async function registrarMinhaLeitura(conversa: string, id: number): Promise<void> {
  await nativo.banco.minhaLeitura(conversa, id, meuId());
  marcarMudanca({ linhas: [conversa] });
  void atualizarSelo();
}
