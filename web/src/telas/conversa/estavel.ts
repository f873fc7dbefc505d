// The previous value while a new one means the same (equal JSON), so that memoised rows fed with values
// rebuilt on every change of the conversation record are not drawn again.
import { useRef } from "react";

export function useEstavel<T>(valor: T): T {
  const guardado = useRef<{ valor: T; json: string } | null>(null);
  const json = JSON.stringify(valor) ?? "";
  if (!guardado.current || guardado.current.json !== json) guardado.current = { valor, json };
  return guardado.current.valor;
}
