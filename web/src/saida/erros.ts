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

// Native upload failures that no later try can mend (texts of the native upload command): the file is no longer
// in the cache, or the upload address refused the file itself with a status from 400 to 499 other than a
// time-out or a rate limit. The message then ends as failed instead of holding the outbox for good.
const SEM_O_ARQUIVO = new Set(["O arquivo não está mais neste computador.", "Arquivo inválido"]);
const ENVIO_RECUSADO = /^O envio do arquivo falhou \((\d{3})\)\.$/;
const STATUS_PASSAGEIROS = new Set([408, 425, 429]);

// The code of a native upload failure that is permanent, or null when trying again may work.
export function codigoDaFalhaDoArquivo(texto: string): string | null {
  if (SEM_O_ARQUIVO.has(texto)) return "FILE_GONE";
  const m = ENVIO_RECUSADO.exec(texto);
  const status = m ? Number(m[1]) : 0;
  return status >= 400 && status <= 499 && !STATUS_PASSAGEIROS.has(status) ? "UPLOAD_REFUSED" : null;
}
