// `ApiError`, the page's record of a service failure, and `textoDoErro`, the sentence shown for any failure.

export class ApiError extends Error {
  override name = "ApiError";
  readonly code: string;
  readonly status: number;
  readonly details: Record<string, unknown>;
  // True when the code came from the service's own error envelope (not derived from the status).
  readonly doServico: boolean;

  constructor(code: string, message: string, status = 0, details: Record<string, unknown> = {}, doServico = false) {
    super(message);
    this.code = code;
    this.status = status;
    this.details = details;
    this.doServico = doServico;
  }

  get rede(): boolean {
    return this.code === "NETWORK" || this.code === "TIMEOUT";
  }
}

export const semSessao = () => new ApiError("UNAUTHENTICATED", "Sem sessão", 401);

// The error of an unsuccessful answer: the envelope {"error": {code, message, details}} when there is one,
// else a code derived from the status.
export function erroDaResposta(status: number, texto: string): ApiError {
  let corpo: unknown = null;
  try {
    corpo = texto ? JSON.parse(texto) : null;
  } catch {
    corpo = null;
  }
  const erro = (corpo as { error?: { code?: unknown; message?: unknown; details?: unknown } } | null)?.error;
  if (erro && typeof erro.code === "string" && erro.code) {
    const detalhes = erro.details && typeof erro.details === "object" ? (erro.details as Record<string, unknown>) : {};
    const mensagem = typeof erro.message === "string" && erro.message ? erro.message : "Erro";
    return new ApiError(erro.code, mensagem, status, detalhes, true);
  }
  const code = status === 401 ? "UNAUTHENTICATED" : status >= 500 ? "INTERNAL" : "HTTP_ERROR";
  return new ApiError(code, "Erro " + status, status);
}

const PADRAO = "Não deu certo. Tente de novo.";

const TEXTOS: Record<string, string> = {
  NETWORK: "Sem conexão com o servidor. Confira a internet.",
  TIMEOUT: "Sem conexão com o servidor. Confira a internet.",
  RATE_LIMITED: "Muitas tentativas seguidas. Espere um pouco.",
  FORBIDDEN: "Você não participa mais desta conversa.",
  NOT_A_MEMBER: "Você não participa mais desta conversa.",
  NOT_ADMIN: "Só os administradores podem fazer isso aqui.",
  BLOCKED: "Não dá para mandar mensagem para esta pessoa.",
  ACCOUNT_SUSPENDED: "Esta conta está suspensa.",
  FEATURE_UNAVAILABLE: "Este recurso ainda não está disponível. Tente mais tarde.",
};

export function ehApiError(e: unknown): e is ApiError {
  return e instanceof ApiError || (e instanceof Error && e.name === "ApiError" && "code" in e);
}

export function textoDoErro(e: unknown, reserva = PADRAO): string {
  if (ehApiError(e)) return TEXTOS[e.code] ?? (e.message || reserva);
  if (e instanceof Error && e.message) return e.message;
  return reserva; // among others the plain text with which a native command fails
}
