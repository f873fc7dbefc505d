// Keyboard focus of a dialog: taken when it opens, kept inside while it is open, given back when it closes.
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";

const FOCAVEIS =
  "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), " +
  "video[controls], [tabindex]:not([tabindex='-1'])";

export function focaveis(raiz: HTMLElement): HTMLElement[] {
  return Array.from(raiz.querySelectorAll<HTMLElement>(FOCAVEIS)).filter(
    (el) => !el.closest("[inert]") && el.getClientRects().length > 0,
  );
}

// Whether an element can take the focus back: still in the page and not disabled.
function podeVoltar(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && el !== document.body && !(el as HTMLButtonElement).disabled;
}

// `reserva` names where the focus goes when the element that had it at opening is gone (or was the page).
export function useFocoDoDialogo(caixa: RefObject<HTMLElement>, reserva?: () => HTMLElement | null | undefined) {
  const reservaAtual = useRef(reserva);
  reservaAtual.current = reserva;
  // Read at the first render, before a field inside the dialog takes the focus by itself.
  const [antes] = useState(() => document.activeElement);

  // A layout effect: on closing, the focus is given back before a view mounted in the same update (a composer
  // that takes the focus, for one) asks for it in its own effects.
  useLayoutEffect(() => {
    const el = caixa.current;
    if (el && !el.contains(document.activeElement)) (focaveis(el)[0] ?? el).focus();
    return () => {
      const alvo = podeVoltar(antes) ? antes : reservaAtual.current?.();
      alvo?.focus();
    };
  }, [caixa, antes]);

  // Tab and Shift+Tab wrap around inside the dialog. Keys of a dialog opened over this one reach here through
  // the component tree and are left to it.
  return (e: KeyboardEvent) => {
    if (e.key !== "Tab" || e.defaultPrevented || !caixa.current?.contains(e.target as Node)) return;
    const lista = focaveis(caixa.current);
    if (!lista.length) {
      e.preventDefault();
      return;
    }
    const primeiro = lista[0];
    const ultimo = lista[lista.length - 1];
    const ativo = document.activeElement;
    if (e.shiftKey && (ativo === primeiro || ativo === caixa.current)) {
      e.preventDefault();
      ultimo.focus();
    } else if (!e.shiftKey && ativo === ultimo) {
      e.preventDefault();
      primeiro.focus();
    }
  };
}
