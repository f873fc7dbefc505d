// The main window's shortcuts: which action a key press asks for. "Command" is the Command or the Control key.

export type AcaoDoTeclado =
  | "buscar"
  | "nova"
  | "ajustes"
  | "painel"
  | "proxima"
  | "anterior"
  | "fecharPainel"
  | "fecharConversa";

export interface Tecla {
  key: string;
  code?: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

export interface ContextoDoTeclado {
  dialogoAberto: boolean;
  emCampoDeTexto: boolean;
  painelAberto: boolean;
  aberta: string | null;
}

// The letter of the key, also when a layout or a modifier changes `key` (Option on a Mac, for one).
const letra = (t: Tecla) => (t.code && /^Key[A-Z]$/.test(t.code) ? t.code.slice(3).toLowerCase() : t.key.toLowerCase());

export function acaoDoTeclado(t: Tecla, ctx: ContextoDoTeclado): AcaoDoTeclado | null {
  const comando = t.metaKey || t.ctrlKey;
  if (comando && !t.altKey) {
    if (letra(t) === "k") return "buscar";
    if (letra(t) === "n") return "nova";
    if (t.key === "," || t.code === "Comma") return "ajustes";
    if (letra(t) === "i") return ctx.aberta ? "painel" : null;
    return null;
  }
  if (t.altKey && !comando) {
    if (t.key === "ArrowDown") return "proxima";
    if (t.key === "ArrowUp") return "anterior";
    return null;
  }
  if (t.key === "Escape" && !comando && !t.altKey && !ctx.dialogoAberto && !ctx.emCampoDeTexto) {
    if (ctx.painelAberto && ctx.aberta) return "fecharPainel";
    return ctx.aberta ? "fecharConversa" : null;
  }
  return null;
}

const TIPOS_DE_TEXTO = new Set(["text", "search", "email", "url", "tel", "password", "number", ""]);

export function ehCampoDeTexto(el: Element | null): boolean {
  if (!el) return false;
  if ((el as HTMLElement).isContentEditable) return true;
  if (el.tagName === "TEXTAREA") return true;
  return el.tagName === "INPUT" && TIPOS_DE_TEXTO.has(((el as HTMLInputElement).type ?? "").toLowerCase());
}
