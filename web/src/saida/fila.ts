// `filaEnvio`: local-first sending. A message is stored as pending, then the outbox sends the pending messages one
// at a time, oldest first (over the real-time channel, or REST while it is down), uploading their files first, and
// hands each acknowledgement to the ingestion, whose server copy replaces the pending one under the same key.
import { nativo, type Json, type Mensagem } from "../nativo";
import { servico } from "../servico";
import { ApiError, ehApiError } from "../servico/erros";
import { estadoGeral, marcarMudanca, meuId } from "../estado/geral";
import { canalConectado, emitirComResposta } from "../canal/tempoReal";
import { ingestao } from "../canal/ingestao";
import { codigoDaFalhaDoArquivo, esperaDoModoLento, falhaDefinitiva } from "./erros";
import { anexoPendente, cargaDeEnvio, montarMensagemLocal } from "./mensagemLocal";
import type { ArquivoPreparado, Botao, ConteudoLocal, Envio, Figurinha, OpcoesDeEnvio, TipoDoAnexo } from "./tipos";

const ESPERA_TRANSITORIA_MS = 5000;

// One set of run state for the whole page.
const fila = {
  rodando: false,
  deNovo: false,
  timer: null as ReturnType<typeof setTimeout> | null,
  segurarAte: 0, // epoch ms before which every run ends at once (slow mode)
};

function agendarNovaTentativa(ms: number): void {
  if (fila.timer) clearTimeout(fila.timer);
  fila.timer = setTimeout(() => {
    fila.timer = null;
    void rodarFila();
  }, ms);
}

const mudouMensagens = (conversa: string) => marcarMudanca({ conversas: false, mensagens: [conversa] });
const mudouTudo = (conversa: string) => marcarMudanca({ conversas: true, mensagens: [conversa], linhas: [conversa] });

export async function criarMensagemLocal(
  conversa: string,
  conteudo: ConteudoLocal,
  resposta: Mensagem | null,
  opcoes: OpcoesDeEnvio | null,
): Promise<void> {
  const eu = estadoGeral.get().eu;
  const m = montarMensagemLocal({
    conversa,
    conteudo,
    resposta,
    opcoes,
    eu: { id: meuId(), name: eu?.name ?? null, avatarUrl: eu?.avatarUrl ?? null },
    clientMessageId: crypto.randomUUID(),
    agora: new Date(),
  });
  await nativo.banco.inserirLocal(m as Json);
  mudouTudo(conversa);
  void rodarFila();
}

export async function enviarTexto(
  conversa: string,
  texto: string,
  resposta: Mensagem | null = null,
  opcoes: OpcoesDeEnvio | null = null,
): Promise<void> {
  const t = texto.trim();
  if (!t) return;
  await criarMensagemLocal(conversa, { type: "TEXT", content: t, attachments: [] }, resposta, opcoes);
}

export async function enviarFigurinha(conversa: string, f: Figurinha, resposta: Mensagem | null = null): Promise<void> {
  const content = JSON.stringify({ packId: f.packId, stickerId: f.stickerId });
  await criarMensagemLocal(conversa, { type: "STICKER", content, attachments: [], sticker: f }, resposta, null);
}

export async function responderBotao(conversa: string, m: Mensagem, botao: Botao): Promise<void> {
  if (m.id == null) return;
  await criarMensagemLocal(
    conversa,
    {
      type: "TEXT",
      content: botao.title,
      attachments: [],
      buttonReply: { messageId: m.id, buttonId: botao.id },
      meta: { buttonReply: { messageId: m.id, buttonId: botao.id, title: botao.title } },
    },
    null,
    null,
  );
}

export async function enviarAnexos(
  conversa: string,
  tipo: TipoDoAnexo,
  arquivos: ArquivoPreparado[],
  legenda: string,
  resposta: Mensagem | null = null,
  opcoes: OpcoesDeEnvio | null = null,
): Promise<void> {
  if (!arquivos.length) return;
  const content = opcoes?.viewOnce ? null : legenda.trim() || null;
  const envio: Envio = { arquivos, attachmentIds: arquivos.map(() => null) };
  await criarMensagemLocal(conversa, { type: tipo, content, attachments: arquivos.map(anexoPendente), envio }, resposta, opcoes);
}

export async function tentarDeNovo(m: Mensagem): Promise<void> {
  await nativo.banco.statusLocal(m.key, "PENDING");
  mudouTudo(m.conversationId);
  void rodarFila();
}

export async function descartarPendente(m: Mensagem): Promise<void> {
  await nativo.banco.removerLocal(m.key);
  if (m.envio) await apagarArquivos((m.envio as Envio).arquivos);
  mudouTudo(m.conversationId);
}

// Deleting prepared files never reports a failure.
export async function apagarArquivos(arquivos: ArquivoPreparado[]): Promise<void> {
  await nativo.midia.apagar(arquivos.map((a) => a.localId)).catch(() => {});
}

// One outbox run; requests during a run are folded into one more pass.
export async function rodarFila(): Promise<void> {
  if (fila.rodando) {
    fila.deNovo = true;
    return;
  }
  fila.rodando = true;
  try {
    do {
      fila.deNovo = false;
      if (Date.now() < fila.segurarAte) return;
      if (!(await passada())) return;
    } while (fila.deNovo);
  } catch {
    // a store failure ends the run quietly; the next trigger starts again
  } finally {
    fila.rodando = false;
  }
}

// One pass over the pending messages; false when the run must end (a retry is scheduled).
async function passada(): Promise<boolean> {
  const pendentes = (await nativo.banco.pendentes()).filter((m) => m.localStatus !== "FAILED");
  for (const m of pendentes) {
    try {
      await nativo.banco.statusLocal(m.key, "SENDING");
      mudouMensagens(m.conversationId);
      const { resposta, mensagem } = await despacharMensagem(m);
      await adotarAnexos(mensagem, resposta.message);
      await ingestao([resposta.message], "ack");
    } catch (e) {
      const espera = esperaDoModoLento(e);
      if (espera != null) {
        await nativo.banco.statusLocal(m.key, "PENDING").catch(() => {});
        mudouMensagens(m.conversationId);
        fila.segurarAte = Date.now() + espera * 1000 + 250;
        agendarNovaTentativa(espera * 1000 + 300);
        return false;
      }
      if (falhaDefinitiva(e)) {
        await nativo.banco.statusLocal(m.key, "FAILED").catch(() => {});
        mudouTudo(m.conversationId);
        continue;
      }
      await nativo.banco.statusLocal(m.key, "PENDING").catch(() => {});
      mudouMensagens(m.conversationId);
      agendarNovaTentativa(ESPERA_TRANSITORIA_MS);
      return false;
    }
  }
  return true;
}

// Sends one message; answers the service's answer and the message as it stands after its uploads.
export async function despacharMensagem(m: Mensagem): Promise<{ resposta: { message: Mensagem }; mensagem: Mensagem }> {
  let mensagem = m;
  let carga = cargaDeEnvio(m);
  if (m.envio) {
    mensagem = await subirAnexos(m);
    carga = cargaDeEnvio(mensagem);
  }
  const resposta = canalConectado()
    ? await emitirComResposta<{ message: Mensagem }>("message:send", carga)
    : await servico.conversas.enviar(carga);
  if (!resposta || typeof resposta !== "object" || !resposta.message || typeof resposta.message !== "object") {
    throw new Error("Resposta sem a mensagem");
  }
  return { resposta, mensagem };
}

// A native failure becomes a network failure (tried again), unless it says that the file can never go: then an
// error of status 0, which `falhaDefinitiva` counts as permanent.
function comoErroDeEnvio(e: unknown): ApiError {
  if (ehApiError(e)) return e;
  const texto = typeof e === "string" ? e : e instanceof Error ? e.message : "";
  return new ApiError(codigoDaFalhaDoArquivo(texto) ?? "NETWORK", texto || "Falha ao enviar o arquivo", 0);
}

// Uploads the files not uploaded yet, one at a time, storing the progress after each; answers the message with
// the completed `envio`.
export async function subirAnexos(m: Mensagem): Promise<Mensagem> {
  const envio: Envio = structuredClone(m.envio as Envio);
  let atual: Mensagem = { ...m, envio };
  for (let i = 0; i < envio.arquivos.length; i++) {
    if (envio.attachmentIds[i] != null) continue;
    const a = envio.arquivos[i];
    try {
      const alvo = await servico.midia.presign({
        purpose: "attachment",
        type: a.type,
        fileName: a.nome,
        mimeType: a.mime,
        fileSize: a.tamanho,
      });
      await nativo.midia.subir(a.localId, a.mime, false, alvo.uploadUrl, alvo.method, alvo.headers ?? {});
      const miniatura = a.type === "VIDEO" && a.miniatura > 0 ? await subirMiniatura(a) : null;
      const { attachmentId } = await servico.midia.complete({
        uploadId: alvo.uploadId,
        width: a.width,
        height: a.height,
        durationMs: a.durationMs,
        ...(miniatura ? { thumbnailUploadId: miniatura } : {}),
      });
      envio.attachmentIds[i] = attachmentId;
      atual = { ...m, localStatus: "SENDING", envio: structuredClone(envio) };
      await nativo.banco.inserirLocal(atual as Json);
    } catch (e) {
      throw comoErroDeEnvio(e);
    }
  }
  return atual;
}

// A video's thumbnail; any failure leaves the video without one.
async function subirMiniatura(a: ArquivoPreparado): Promise<string | null> {
  try {
    const alvo = await servico.midia.presign({
      purpose: "thumbnail",
      type: "IMAGE",
      fileName: "miniatura.jpg",
      mimeType: "image/jpeg",
      fileSize: a.miniatura,
    });
    await nativo.midia.subir(a.localId, a.mime, true, alvo.uploadUrl, alvo.method, alvo.headers ?? {});
    return alvo.uploadId;
  } catch {
    return null;
  }
}

// Moves each sent file under its server attachment id so that the cache serves the stored server message.
export async function adotarAnexos(m: Mensagem, servidor: Mensagem): Promise<void> {
  const envio = m.envio as Envio | undefined;
  if (!envio) return;
  if (m.viewOnce) {
    await apagarArquivos(envio.arquivos); // the sender keeps no copy of a view-once medium
    return;
  }
  const restantes: Record<string, any>[] = Array.isArray(servidor.attachments) ? [...servidor.attachments] : [];
  for (let i = 0; i < envio.arquivos.length; i++) {
    const a = envio.arquivos[i];
    let k = restantes.findIndex((s) => s.id === envio.attachmentIds[i]);
    if (k < 0) k = restantes.findIndex((s) => s.fileName === a.nome && s.fileSize === a.tamanho);
    if (k < 0 && restantes.length) k = 0;
    if (k < 0) return;
    const [escolhido] = restantes.splice(k, 1);
    await nativo.midia.adotar(a.localId, escolhido.id, a.mime).catch(() => {});
  }
}

// For tests: the run state back to the page's start.
export function zerarFila(): void {
  if (fila.timer) clearTimeout(fila.timer);
  fila.timer = null;
  fila.rodando = false;
  fila.deNovo = false;
  fila.segurarAte = 0;
}

export const estadoDaFila = () => ({ ...fila, agendada: fila.timer != null });

// The outbox's operations under one name.
export const filaEnvio = {
  criarMensagemLocal,
  enviarTexto,
  enviarFigurinha,
  responderBotao,
  enviarAnexos,
  rodarFila,
  tentarDeNovo,
  descartarPendente,
};
