// Keyboard movement among the messages of a conversation: one message row is reached by Tab (the last one
// focused, else the newest) and the up and down arrows move from row to row.
import { useCallback, useState, type FocusEvent, type KeyboardEvent } from "react";

const LINHA = ".linha[data-chave]";

// The row the arrow leads to among the drawn ones, in page order; none past the ends.
export function vizinhaNaLista(linhas: readonly Element[], atual: Element, passo: 1 | -1): Element | null {
  const i = linhas.indexOf(atual);
  return i < 0 ? null : linhas[i + passo] ?? null;
}

export function useFocoDasMensagens(chaves: readonly string[]) {
  const [ativa, setAtiva] = useState<string | null>(null);
  const tabulavel = ativa !== null && chaves.includes(ativa) ? ativa : chaves[chaves.length - 1] ?? null;

  const aoFocar = useCallback((e: FocusEvent<HTMLElement>) => {
    const linha = (e.target as Element).closest?.(LINHA);
    const chave = linha?.getAttribute("data-chave");
    if (chave) setAtiva(chave);
  }, []);

  const aoTeclar = useCallback((e: KeyboardEvent<HTMLElement>) => {
    if ((e.key !== "ArrowUp" && e.key !== "ArrowDown") || e.altKey || e.ctrlKey || e.metaKey) return;
    const alvo = e.target as HTMLElement;
    if (!alvo.matches(LINHA)) return; // arrows inside a field or a player keep their own meaning
    const proxima = vizinhaNaLista(Array.from(e.currentTarget.querySelectorAll(LINHA)), alvo, e.key === "ArrowDown" ? 1 : -1);
    e.preventDefault();
    if (proxima instanceof HTMLElement) {
      proxima.focus({ preventScroll: true });
      proxima.scrollIntoView({ block: "nearest" });
    }
  }, []);

  return { tabulavel, aoFocar, aoTeclar };
}
