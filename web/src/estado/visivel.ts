// Subscriptions that hold still while the page is hidden: nobody sees a hidden list, and re-reading and redrawing
// it for every message that arrives in the tray is most of what the page would do there. The value catches up
// when the page shows again.
import { useCallback, useRef, useSyncExternalStore } from "react";
import { estadoGeral, type EstadoGeral } from "./geral";

const visivel = () => typeof document === "undefined" || document.visibilityState !== "hidden";

export function useGeralQuandoVisivel<T>(seletor: (e: EstadoGeral) => T): T {
  const ultimo = useRef<{ v: T } | null>(null);
  const assinar = useCallback((avisar: () => void) => {
    const parar = estadoGeral.subscribe(avisar);
    document.addEventListener("visibilitychange", avisar);
    return () => {
      parar();
      document.removeEventListener("visibilitychange", avisar);
    };
  }, []);
  const ler = () => {
    if (ultimo.current === null || visivel()) ultimo.current = { v: seletor(estadoGeral.get()) };
    return ultimo.current.v;
  };
  return useSyncExternalStore(assinar, ler, ler);
}
