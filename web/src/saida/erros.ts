// The classes of a failed send: a slow-mode refusal waits as announced, a permanent failure marks the message
// failed, anything else is retried.
import { ehApiError } from "../servico/erros";

// The seconds a slow-mode refusal asks to wait, or null.
export function esperaDoModoLento(e: unknown): number | null {
  if (!ehApiError(e) || e.details?.reason !== "SLOW_MODE") return null;
  const n = e.details.retryIn;
  return typeof n === "number" && Number.isFinite(n) && n > 0 ? n : null;
}

const TRANSITORIOS = new Set(["NETWORK", "TIMEOUT", "RATE_LIMITED", "INTERNAL", "UNAUTHENTICATED", "TOKEN_EXPIRED"]);

export function falhaDefinitiva(e: unknown): boolean {
  if (!ehApiError(e) || TRANSITORIOS.has(e.code)) return false;
  if (e.status === 0) return true; // a refusal in the channel's acknowledgement
  return e.status >= 400 && e.status <= 499;
}
