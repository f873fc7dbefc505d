// The conversation view's flows that reach the store and the service: pages, deletion, reactions and edits.
// Failures of user actions become error toasts here; page fetches fail quietly as the view expects.
import { marcarMudanca } from "../../estado/geral";
import { avisar } from "../../estado/avisos";
import { limites } from "../../estado/limites";
import { nativo, type Mensagem } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { shell } from "../../shell";
import { ingestao } from "../../canal/ingestao";
import { jaReagiu } from "../../bolhas/regras";
import { edicaoMuda, idMaisAntigo, precisaPrimeiraPagina, textoDaRecusaDeReacao } from "./logica";

// On opening: the newest page from the service when the store holds no server copy of this conversation.
// Answers whether the service said there is nothing older.
export async function primeiraPagina(conversa: string): Promise<boolean> {
  try {
    const maisNovas = await nativo.banco.mensagens(conversa, null, 1);
    if (!precisaPrimeiraPagina(maisNovas)) return false;
    const pagina = await servico.conversas.mensagens(conversa, { limit: limites.pagina });
    await ingestao(pagina.messages ?? [], "page");
    return pagina.hasMore === false;
  } catch {
    return false;
  }
}

export interface PaginaAnterior {
  lidas: Mensagem[]; // the stored messages before the oldest loaded one, oldest first, after any fetch
  inicioAlcancado: boolean; // nothing older exists (or paging ends for this view)
}

// One older page: the store first, then the service when the store had less than a page (what it sends is
// stored and read back, so the page always comes in the store's form). `doServico` false: the service has said
// there is nothing older, and the view is reading again what it let go.
export async function paginaAnterior(
  conversa: string,
  carregadas: readonly Mensagem[],
  doServico = true,
): Promise<PaginaAnterior | null> {
  const antesDe = idMaisAntigo(carregadas);
  if (antesDe == null) return null;
  let lidas: Mensagem[];
  try {
    lidas = await nativo.banco.mensagens(conversa, antesDe, limites.pagina);
  } catch {
    return { lidas: [], inicioAlcancado: false };
  }
  let inicioAlcancado = false;
  if (lidas.length < limites.pagina && !doServico) return { lidas, inicioAlcancado: true };
  if (lidas.length < limites.pagina) {
    let buscou = false;
    try {
      const pagina = await servico.conversas.mensagens(conversa, {
        beforeId: idMaisAntigo(lidas) ?? antesDe,
        limit: limites.pagina,
      });
      await ingestao(pagina.messages ?? [], "page");
      inicioAlcancado = pagina.hasMore === false;
      buscou = (pagina.messages ?? []).length > 0;
    } catch {
      inicioAlcancado = lidas.length === 0; // no further attempts while the conversation stays open
    }
    if (buscou) lidas = await nativo.banco.mensagens(conversa, antesDe, limites.pagina).catch(() => lidas);
  }
  return { lidas, inicioAlcancado };
}

// The stored pages around a message (half a page on each side, the message included), oldest first, when it is
// still stored and visible; `chegou`: nothing newer is stored past them.
export async function paginasEmVolta(conversa: string, alvo: number): Promise<{ mensagens: Mensagem[]; chegou: boolean } | null> {
  const metade = limites.pagina >> 1;
  const [antes, depois] = await Promise.all([
    nativo.banco.mensagens(conversa, alvo + 1, metade),
    nativo.banco.mensagensDepois(conversa, alvo, metade),
  ]);
  if (antes.at(-1)?.id !== alvo) return null;
  return { mensagens: antes.concat(depois), chegou: depois.length < metade };
}

// Deletion for everyone or for the user alone, after the shell's confirmation. Answers whether it was deleted.
export async function apagarMensagem(
  conversa: string,
  m: Mensagem,
  paraTodos: boolean,
  confirmar: (texto: string) => Promise<boolean> = (t) => shell.dialogo.confirmar(t),
): Promise<boolean> {
  if (typeof m.publicId !== "string" || !m.publicId || typeof m.id !== "number") return false;
  try {
    const ok = await confirmar(paraTodos ? "Apagar esta mensagem para todos?" : "Apagar esta mensagem só para você?");
    if (!ok) return false;
    const escopo = paraTodos ? "everyone" : "me";
    await servico.mensagens.apagar(m.publicId, escopo);
    await nativo.banco.apagada(conversa, m.id, escopo);
    marcarMudanca({ mensagens: [conversa], linhas: [conversa] });
    return true;
  } catch (e) {
    avisar("erro", textoDoErro(e));
    return false;
  }
}

// A reaction click: the user's own emoji is taken away, any other is added.
export async function alternarReacao(m: Mensagem, emoji: string, eu: string): Promise<void> {
  if (typeof m.publicId !== "string" || !m.publicId) return;
  try {
    const r = jaReagiu(m, emoji, eu)
      ? await servico.mensagens.tirarReacao(m.publicId, emoji)
      : await servico.mensagens.reagir(m.publicId, emoji);
    if (r) await ingestao([r], "ack");
  } catch (e) {
    avisar("erro", textoDaRecusaDeReacao(e));
  }
}

// An edit sends the trimmed text only when it differs from the current one.
export async function editarMensagem(alvo: Mensagem, texto: string): Promise<void> {
  if (typeof alvo.publicId !== "string" || !alvo.publicId || !edicaoMuda(texto, alvo.content)) return;
  try {
    const r = await servico.mensagens.editar(alvo.publicId, texto.trim());
    await ingestao([r], "ack");
  } catch (e) {
    avisar("erro", textoDoErro(e));
  }
}
