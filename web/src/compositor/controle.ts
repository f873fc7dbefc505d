// The composer's behaviour without its drawing: the text with its per-conversation draft (memory at once, the
// service 1.5 s after the last change), the typing events (at most one "typing:start" every 2 s, one
// "typing:stop" per pause) and what opening, closing, sending and editing do to them. One per composer.
import { limites } from "../estado/limites";
import { emitir as emitirNoCanal } from "../canal/tempoReal";
import { rascunhos, rascunhosEnviados, salvarRascunho } from "./rascunhos";
import { podeEnviar } from "./regras";

export const ESPERA_DO_RASCUNHO_MS = 1500;

export interface Dependencias {
  emitir(evento: string, carga: unknown): void;
  salvarRascunho(conversa: string, texto: string): unknown;
}

const daPagina: Dependencias = { emitir: emitirNoCanal, salvarRascunho };

type Timer = ReturnType<typeof setTimeout>;

export class ControleDoCompositor {
  texto = "";
  private conversa: string | null = null;
  private ultimoInicio: number | null = null; // time of the last "typing:start" since the last stop
  private timerParado: Timer | null = null;
  private timerRascunho: Timer | null = null;

  constructor(private readonly dep: Dependencias = daPagina) {}

  // Opens the composer on a conversation: its typed draft, else the service's draft, else nothing.
  abrir(conversa: string, rascunhoDoServidor: string | null | undefined): string {
    this.conversa = conversa;
    const temDoServidor = typeof rascunhoDoServidor === "string";
    if (temDoServidor && !rascunhosEnviados.has(conversa)) rascunhosEnviados.set(conversa, rascunhoDoServidor);
    this.texto = rascunhos.get(conversa) ?? (temDoServidor ? rascunhoDoServidor : "") ?? "";
    return this.texto;
  }

  // Closing or changing conversation: no "typing:stop" for a pending pause; a pending draft save runs now.
  fechar(): void {
    this.cancelar("parado");
    if (this.timerRascunho && this.conversa != null) {
      this.cancelar("rascunho");
      void this.dep.salvarRascunho(this.conversa, rascunhos.get(this.conversa) ?? "");
    }
    this.ultimoInicio = null;
    this.conversa = null;
  }

  digitar(texto: string, editando: boolean): void {
    this.texto = texto;
    const conversa = this.conversa;
    if (conversa == null) return;
    if (!editando) {
      rascunhos.set(conversa, texto);
      this.cancelar("rascunho");
      this.timerRascunho = setTimeout(() => {
        this.timerRascunho = null;
        void this.dep.salvarRascunho(conversa, texto);
      }, ESPERA_DO_RASCUNHO_MS);
    }
    if (!texto.trim()) {
      this.pararDeDigitar();
      return;
    }
    const agora = Date.now();
    if (this.ultimoInicio == null || agora - this.ultimoInicio > limites.digitandoIntervaloMs) {
      this.dep.emitir("typing:start", { conversationId: conversa });
      this.ultimoInicio = agora;
    }
    this.cancelar("parado");
    this.timerParado = setTimeout(() => this.pararDeDigitar(), limites.digitandoParadoMs);
  }

  pararDeDigitar(): void {
    this.cancelar("parado");
    if (this.ultimoInicio != null && this.conversa != null) {
      this.dep.emitir("typing:stop", { conversationId: this.conversa });
    }
    this.ultimoInicio = null;
  }

  // Sending: the trimmed text to hand over, or null when it may not go (blank, too long, slow mode running).
  enviar(modoLento: boolean): string | null {
    const t = this.texto.trim();
    if (!podeEnviar(this.texto) || modoLento) return null;
    this.pararDeDigitar();
    this.texto = "";
    this.cancelar("rascunho");
    const conversa = this.conversa;
    if (conversa != null) {
      rascunhos.delete(conversa);
      // The service keeps a saved draft until it is told otherwise; left there, the sent text would come back
      // as the conversation's draft. The known entry stays so that the empty text differs from it and goes out.
      if (rascunhosEnviados.get(conversa)) void this.dep.salvarRascunho(conversa, "");
      else rascunhosEnviados.delete(conversa);
    }
    return t;
  }

  // Editing a message shows its content without touching the typed draft.
  editar(conteudo: string | null | undefined): string {
    this.texto = conteudo ?? "";
    return this.texto;
  }

  // Ending an edit puts back what was typed before it.
  sairDaEdicao(): string {
    this.texto = (this.conversa != null ? rascunhos.get(this.conversa) : undefined) ?? "";
    return this.texto;
  }

  private cancelar(qual: "parado" | "rascunho"): void {
    const chave = qual === "parado" ? "timerParado" : "timerRascunho";
    const t = this[chave];
    if (t) clearTimeout(t);
    this[chave] = null;
  }
}
