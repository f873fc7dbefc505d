// `notificacoes`: the beep and the system notifications for the messages that ingestion reports as new, and the
// two switches kept in the web view's local storage.
import { estadoGeral, meuId } from "../estado/geral";
import { previaDaMensagem, primeiroNome } from "../formatos";
import { nativo, type Conversa, type Mensagem } from "../nativo";
import { shell } from "../shell";

const NOTIFICACOES = "ql.notificacoes";
const SOM = "ql.som";

// "0" is off; anything else, a missing value or a storage failure is on.
function chaveLigada(chave: string): boolean {
  try {
    return globalThis.localStorage?.getItem(chave) !== "0";
  } catch {
    return true;
  }
}
function gravarChave(chave: string, ligada: boolean): void {
  try {
    globalThis.localStorage?.setItem(chave, ligada ? "1" : "0");
  } catch {
    // the switch stays as it was
  }
}

export const notificacoesLigadas = () => chaveLigada(NOTIFICACOES);
export const somLigado = () => chaveLigada(SOM);
export const ligarNotificacoes = (ligar: boolean) => gravarChave(NOTIFICACOES, ligar);
export const ligarSom = (ligar: boolean) => gravarChave(SOM, ligar);

let permissao: Promise<boolean> | null = null;

// Asked at most once per page life; the answer, a refusal too, is kept.
export function permissaoDeNotificar(): Promise<boolean> {
  return (permissao ??= (async () => {
    try {
      if (await shell.notificacao.permitido()) return true;
      return (await shell.notificacao.pedirPermissao()) === "granted";
    } catch {
      return false;
    }
  })());
}

// The beep's graph is built at the first beep and kept: oscillators made per beep were never freed by the web
// engine (about 20 KB of the web process stayed with each one), so a beep only schedules the gains of two voices
// that keep running. Between beeps the context is suspended, so the voices cost nothing at rest.
interface Aviso {
  ctx: AudioContext;
  ganhos: GainNode[];
}
let audio: Aviso | null = null;
let suspensao: ReturnType<typeof setTimeout> | null = null;
const SUSPENDER_APOS_MS = 500; // the second tone ends 340 ms after the beep starts

function montarAviso(Contexto: new () => AudioContext): Aviso {
  const ctx = new Contexto();
  const ganhos = [880, 1320].map((frequencia) => {
    const osc = ctx.createOscillator();
    const ganho = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = frequencia;
    ganho.gain.value = 0;
    osc.connect(ganho);
    ganho.connect(ctx.destination);
    osc.start();
    return ganho;
  });
  return { ctx, ganhos };
}

// Two short sine tones, 880 Hz then 1320 Hz 90 ms later, each rising fast and fading out.
export function tocarAviso(): void {
  if (!somLigado()) return;
  try {
    const Contexto = (globalThis as any).AudioContext ?? (globalThis as any).webkitAudioContext;
    if (!Contexto) return;
    audio ??= montarAviso(Contexto);
    const { ctx, ganhos } = audio;
    if (ctx.state === "suspended") void ctx.resume().catch(() => {});
    ganhos.forEach((ganho, i) => {
      const s = ctx.currentTime + 0.09 * i;
      ganho.gain.cancelScheduledValues(s);
      ganho.gain.setValueAtTime(0.0001, s);
      ganho.gain.exponentialRampToValueAtTime(0.12, s + 0.015);
      ganho.gain.exponentialRampToValueAtTime(0.0001, s + 0.22);
      ganho.gain.setValueAtTime(0, s + 0.25);
    });
    if (suspensao) clearTimeout(suspensao);
    suspensao = setTimeout(() => {
      suspensao = null;
      void ctx.suspend().catch(() => {});
    }, SUSPENDER_APOS_MS);
  } catch {
    // no beep
  }
}

export interface Notificacao {
  titulo: string;
  corpo: string;
}

// The notification of one conversation's group of new messages.
export function notificacaoDoGrupo(conversa: Conversa | null, grupo: readonly Mensagem[], eu: string): Notificacao {
  const ultima = grupo[grupo.length - 1];
  const grupal = conversa?.type !== "DIRECT";
  const texto = (v: unknown) => (typeof v === "string" && v ? v : null);
  const titulo = (grupal ? texto(conversa?.title) : texto(ultima.senderName) ?? texto(conversa?.title)) ?? "Quorla";
  const previa = previaDaMensagem(ultima, eu);
  let corpo = grupal && texto(ultima.senderName) ? `${primeiroNome(ultima.senderName)}: ${previa}` : previa;
  if (grupo.length > 1) corpo += `  (+${grupo.length - 1})`;
  return { titulo, corpo };
}

export async function notificarNovas(novas: readonly Mensagem[]): Promise<void> {
  const { aberta, focada } = estadoGeral.get();
  const restantes = focada ? novas.filter((m) => String(m.conversationId) !== aberta) : [...novas];
  if (!restantes.length) return;
  if (focada) {
    if (restantes.some((m) => !m.silent)) tocarAviso();
    return;
  }
  if (!notificacoesLigadas() || !(await permissaoDeNotificar())) return;

  const grupos = new Map<string, Mensagem[]>();
  for (const m of restantes) {
    const id = String(m.conversationId);
    grupos.set(id, [...(grupos.get(id) ?? []), m]);
  }
  for (const [id, grupo] of grupos) {
    const conversa = await nativo.banco.conversa(id).catch(() => null);
    const { titulo, corpo } = notificacaoDoGrupo(conversa, grupo, meuId());
    await shell.notificacao.notificar(titulo, corpo, id).catch(() => {});
  }
}

// A click on a system notification: the shell has shown the window and names the conversation to open.
export const EVENTO_ABRIR_CONVERSA = "quorla:abrir-conversa";
export function aoClicarNotificacao(abrir: (conversa: string) => void, alvo: EventTarget = window): () => void {
  const ouvir = (e: Event) => {
    const id = (e as CustomEvent).detail;
    if (typeof id === "string" && id) abrir(id);
  };
  alvo.addEventListener(EVENTO_ABRIR_CONVERSA, ouvir);
  return () => alvo.removeEventListener(EVENTO_ABRIR_CONVERSA, ouvir);
}

// Tests only: forgets the permission answer and the audio context.
export function esquecerPermissao(): void {
  permissao = null;
  audio = null;
  if (suspensao) clearTimeout(suspensao);
  suspensao = null;
}
