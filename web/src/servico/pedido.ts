// One HTTP exchange with the service: the URL, the headers, the JSON body and the time-out.
import { origemDaApi } from "./origem";
import { ApiError } from "./erros";
import { transporte } from "./transporte";

export type Consulta = Record<string, string | number | boolean | null | undefined>;

export const TEMPO_PADRAO_MS = 20_000;

// Methods that may be sent twice without harm.
const IDEMPOTENTES = new Set(["GET", "HEAD", "PUT", "DELETE", "OPTIONS"]);

export function montarUrl(caminho: string, consulta?: Consulta): string {
  let url = origemDaApi + caminho;
  if (consulta) {
    const pares = Object.entries(consulta)
      .filter(([, v]) => v !== null && v !== undefined && v !== "")
      .map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(String(v)));
    if (pares.length) url += "?" + pares.join("&");
  }
  return url;
}

export interface Resposta {
  status: number;
  texto: string;
  get ok(): boolean;
}

// Sends one request and reads its whole answer within the time-out. Any HTTP answer comes back; no answer at
// all becomes "TIMEOUT" when the time ran out and "NETWORK" otherwise. `repetivel`: the call may be sent twice
// without harm although its method says otherwise (the service recognises it again).
export async function enviarPedido(
  metodo: string,
  url: string,
  corpo: unknown,
  token: string | null,
  tempoMs = TEMPO_PADRAO_MS,
  repetivel = false,
): Promise<Resposta> {
  const cabecalhos: Record<string, string> = { Accept: "application/json" };
  if (corpo !== undefined) cabecalhos["Content-Type"] = "application/json";
  if (token) cabecalhos.Authorization = "Bearer " + token;

  const controle = new AbortController();
  let esgotado = false;
  const relogio = setTimeout(() => {
    esgotado = true;
    controle.abort();
  }, tempoMs);
  try {
    const r = await transporte()({
      metodo,
      url,
      cabecalhos,
      corpo: corpo === undefined ? null : JSON.stringify(corpo),
      sinal: controle.signal,
      repetivel: repetivel || IDEMPOTENTES.has(metodo),
    });
    const texto = await r.texto();
    return { status: r.status, texto, get ok() { return r.status >= 200 && r.status <= 299; } };
  } catch {
    // The bridge's own failure texts are not shown; the page has its two.
    throw new ApiError(esgotado ? "TIMEOUT" : "NETWORK", "Sem conexão com o servidor", 0);
  } finally {
    clearTimeout(relogio);
  }
}
