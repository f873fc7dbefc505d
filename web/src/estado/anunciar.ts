// Spoken announcements that leave the keyboard focus where the user is. Screen readers on this desktop do not
// present the page's live regions, so the shell raises each text on the accessibility bus itself; the live
// regions stay in the page for readers that do present them. Without a shell (tests, a plain browser) nothing
// is said.
import { shell } from "../shell";

export function anunciar(texto: string): void {
  const t = texto.trim();
  if (!t) return;
  shell.janela.anunciar(t).catch(() => {});
}
