// `chamarServico` and the verbs of `requisicao`: a call with its token, the 401 rules and the answer's JSON.
import { ApiError, erroDaResposta, semSessao } from "./erros";
import { Consulta, TEMPO_PADRAO_MS, enviarPedido, montarUrl } from "./pedido";
import { geracaoDaSessao, renovarToken, sessaoVigente, terminarSessao, tokenValido } from "./sessao";

export interface Opcoes {
  auth?: boolean; // false for an anonymous call
  timeoutMs?: number;
  repetivel?: boolean; // sending it twice does no harm (see enviarPedido)
}

export async function chamarServico<T>(
  metodo: string,
  caminho: string,
  { consulta, corpo, auth = true, timeoutMs = TEMPO_PADRAO_MS, repetivel = false }: Opcoes & { consulta?: Consulta; corpo?: unknown },
): Promise<T> {
  const url = montarUrl(caminho, consulta);
  // An authenticated call belongs to the session it started under; once that session has ended its answer is
  // dropped (it fails as "no session"), whatever it was.
  const g = geracaoDaSessao();
  const daSessao = async <R,>(p: Promise<R>): Promise<R> => {
    const v = await p;
    if (auth && !sessaoVigente(g)) throw semSessao();
    return v;
  };
  let token: string | null = null;
  if (auth) {
    token = await daSessao(tokenValido());
    if (!token) throw semSessao();
  }
  let r = await daSessao(enviarPedido(metodo, url, corpo, token, timeoutMs, repetivel));

  if (auth && r.status === 401) {
    const e = erroDaResposta(r.status, r.texto);
    if (e.code === "SESSION_REVOKED") {
      terminarSessao("SESSION_REVOKED", g);
      throw e;
    }
    if (e.code !== "TOKEN_EXPIRED" && e.code !== "UNAUTHENTICATED") throw e;
    const novo = await daSessao(renovarToken());
    r = await daSessao(enviarPedido(metodo, url, corpo, novo, timeoutMs, repetivel)); // a second 401 is not refreshed again
  }

  if (!r.ok) throw erroDaResposta(r.status, r.texto);
  if (r.status === 204 || r.texto === "") return undefined as T;
  return JSON.parse(r.texto) as T; // a 2xx text that is not JSON fails with the parser's error
}

export const requisicao = {
  get: <T>(caminho: string, consulta?: Consulta, opcoes: Opcoes = {}) =>
    chamarServico<T>("GET", caminho, { ...opcoes, consulta }),
  post: <T>(caminho: string, corpo: unknown = {}, opcoes: Opcoes = {}) =>
    chamarServico<T>("POST", caminho, { ...opcoes, corpo: corpo ?? {} }),
  patch: <T>(caminho: string, corpo: unknown = {}, opcoes: Opcoes = {}) =>
    chamarServico<T>("PATCH", caminho, { ...opcoes, corpo: corpo ?? {} }),
  put: <T>(caminho: string, corpo: unknown = {}, opcoes: Opcoes = {}) =>
    chamarServico<T>("PUT", caminho, { ...opcoes, corpo: corpo ?? {} }),
  del: <T>(caminho: string, consulta?: Consulta) => chamarServico<T>("DELETE", caminho, { consulta }),
};

export { ApiError };
