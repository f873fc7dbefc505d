// Shortcut labels by platform: the Mac's symbols when the web view's user agent names a Mac.

export const ehMac = (agente: string) => agente.includes("Mac");
export const rotulosDasTeclas = (agente: string) =>
  ehMac(agente) ? { comando: "⌘", opcao: "⌥" } : { comando: "Ctrl+", opcao: "Alt+" };

const agente = typeof navigator === "undefined" ? "" : navigator.userAgent ?? "";

export const noMac = ehMac(agente);
export const teclaComando = rotulosDasTeclas(agente).comando;
export const teclaOpcao = rotulosDasTeclas(agente).opcao;
