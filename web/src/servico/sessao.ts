// The session (`Sessao`, kept as JSON in the vault entry "sessao"), the bearer token and its refresh.
// Tokens are never written to the console.
import { nativo } from "../nativo";
import type { Usuario } from "../nativo";
import { avisar } from "../estado/avisos";
import { ApiError, erroDaResposta, semSessao } from "./erros";
import { ErroDoCofre } from "../conta/erroDoCofre";
import { enviarPedido, montarUrl } from "./pedido";

export interface Sessao {
  userId: string;
  sessionId: string;
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
}
export interface Autenticacao {
  user: Usuario;
  sessionId: string;
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
}
export type MotivoDoFim = "SESSION_REVOKED" | "REFRESH_FAILED";

const ENTRADA = "sessao";
const ANTECEDENCIA_MS = 60_000;

let atual: Sessao | null = null;
let idDoAparelho = "";
let aoTerminar: ((motivo: MotivoDoFim) => unknown) | null = null;
let renovacao: { geracao: number; promessa: Promise<string> } | null = null;
let gravacaoFalhou = false; // a refreshed session is only in memory; the next refresh writes it again
// Bumped whenever the session in force changes (read at start-up, a new sign-in, the start and end of a
// sign-out). Requests, sync passes and refreshes carry the generation they started under, so that the answers
// and refusals of a session that has ended never act on the next one.
let geracao = 0;

export const sessaoAtual = (): Sessao | null => atual;
export const geracaoDaSessao = (): number => geracao;
export const sessaoVigente = (g: number): boolean => g === geracao;

function novaGeracao(s: Sessao | null): void {
  atual = s;
  renovacao = null;
  geracao += 1;
}
export function definirIdDoAparelho(id: string): void {
  idDoAparelho = id;
}
export function aoTerminarSessao(f: (motivo: MotivoDoFim) => unknown): void {
  aoTerminar = f;
}

// `g`: the generation the refusal was met under; a refusal of an ended session is dropped.
export function terminarSessao(motivo: MotivoDoFim, g: number = geracao): void {
  if (g !== geracao) return;
  try {
    void Promise.resolve(aoTerminar?.(motivo)).catch(() => {});
  } catch {
    // the handler's own failure does not change the caller's
  }
}

// The five keys, in this order.
function daAutenticacao(a: Autenticacao): Sessao {
  return {
    userId: a.user.id,
    sessionId: a.sessionId,
    accessToken: a.accessToken,
    accessTokenExpiresAt: a.accessTokenExpiresAt,
    refreshToken: a.refreshToken,
  };
}

// A keyring that cannot be read (no Secret Service, a dismissed unlock prompt) is not "no session": it fails
// with ErroDoCofre, so that start-up shows it and offers to try again instead of a login that would pair anew
// over a session still stored.
export async function lerSessao(): Promise<Sessao | null> {
  let texto: string | null;
  try {
    texto = await nativo.cofre.ler(ENTRADA);
  } catch (e) {
    throw new ErroDoCofre("ler", e);
  }
  if (texto == null) return null;
  let valor: unknown;
  try {
    valor = JSON.parse(texto);
  } catch {
    return null;
  }
  const v = valor as Partial<Sessao> | null;
  const texto_ = (x: unknown) => (typeof x === "string" ? x : "");
  if (!v || typeof v !== "object" || !texto_(v.userId) || !texto_(v.accessToken) || !texto_(v.refreshToken)) {
    return null;
  }
  novaGeracao({
    userId: v.userId!,
    sessionId: texto_(v.sessionId),
    accessToken: v.accessToken!,
    accessTokenExpiresAt: texto_(v.accessTokenExpiresAt),
    refreshToken: v.refreshToken!,
  });
  return atual;
}

// The vault first, then memory: a failed write fails the caller with ErroDoCofre and leaves no session in
// memory either, so nothing runs under a session that the next start-up would not find.
export async function gravarSessao(a: Autenticacao): Promise<Sessao> {
  const s = daAutenticacao(a);
  try {
    await nativo.cofre.gravar(ENTRADA, JSON.stringify(s));
  } catch (e) {
    throw new ErroDoCofre("gravar", e);
  }
  novaGeracao(s);
  gravacaoFalhou = false;
  return s;
}

// The start of a sign-out: from here on nothing started under the session may act, and calls find none.
export function retirarSessao(): void {
  novaGeracao(null);
}

export async function esquecerSessao(): Promise<void> {
  novaGeracao(null);
  gravacaoFalhou = false;
  try {
    await nativo.cofre.apagar(ENTRADA);
  } catch {
    // already gone, or the vault is unreachable: nothing more to do
  }
}

// The access token to send: refreshed first when it expires within 60 s. A refresh lost to the network leaves
// the old token in use.
export async function tokenValido(): Promise<string | null> {
  const s = atual;
  if (!s) return null;
  const expira = Date.parse(s.accessTokenExpiresAt);
  if (Number.isNaN(expira) || expira - Date.now() >= ANTECEDENCIA_MS) return s.accessToken;
  try {
    return await renovarToken();
  } catch (e) {
    if (e instanceof ApiError && e.rede) return atual?.accessToken ?? s.accessToken;
    throw e;
  }
}

// Single-flight: every caller during a refresh shares it; it is forgotten once it settles.
// A refresh belongs to the session it started under: a caller of a later session never shares it.
export function renovarToken(): Promise<string> {
  if (renovacao?.geracao === geracao) return renovacao.promessa;
  const vez = { geracao, promessa: renovar(geracao) };
  renovacao = vez;
  void vez.promessa.finally(() => {
    if (renovacao === vez) renovacao = null;
  }).catch(() => {});
  return vez.promessa;
}

const respostaInvalida = (status: number) => new ApiError("INTERNAL", "Resposta inválida do servidor", status);

// An answer replaces the session only when it is whole and belongs to the same user.
function conferir(valor: unknown, s: Sessao): Autenticacao | null {
  const a = valor as Partial<Autenticacao> | null;
  if (!a || typeof a !== "object") return null;
  const cheio = (x: unknown) => typeof x === "string" && x !== "";
  if (!cheio(a.accessToken) || !cheio(a.refreshToken)) return null;
  if (!a.user || typeof a.user !== "object" || a.user.id !== s.userId) return null;
  if (typeof a.accessTokenExpiresAt !== "string" || Number.isNaN(Date.parse(a.accessTokenExpiresAt))) return null;
  return { ...a, sessionId: cheio(a.sessionId) ? a.sessionId! : s.sessionId } as Autenticacao;
}

async function renovar(g: number): Promise<string> {
  const s = atual;
  if (!s) throw semSessao();
  const r = await enviarPedido(
    "POST",
    montarUrl("/v1/auth/refresh"),
    { refreshToken: s.refreshToken, deviceId: idDoAparelho },
    null,
  );
  // Signed out (and maybe in again) while the refresh was under way: its answer, refusal included, is dropped.
  if (g !== geracao) throw semSessao();
  if (!r.ok) {
    const e = erroDaResposta(r.status, r.texto);
    // Only the service's own word ends the session: a 401/403 without its envelope (a proxy, a block page)
    // is a failure like any other.
    if ((r.status === 401 || r.status === 403) && e.doServico) {
      terminarSessao(e.code === "SESSION_REVOKED" ? "SESSION_REVOKED" : "REFRESH_FAILED", g);
    }
    throw e;
  }
  let valor: unknown;
  try {
    valor = JSON.parse(r.texto);
  } catch {
    throw respostaInvalida(r.status);
  }
  const a = conferir(valor, s);
  if (!a) throw respostaInvalida(r.status);
  if (atual !== s) throw semSessao();

  atual = daAutenticacao(a);
  try {
    await nativo.cofre.gravar(ENTRADA, JSON.stringify(atual));
    gravacaoFalhou = false;
  } catch {
    // The service has already rotated the old tokens: the callers get the new one, and the next refresh
    // writes again. One notice per run of failures.
    if (!gravacaoFalhou) avisar("erro", "Não deu para guardar a sessão neste computador.");
    gravacaoFalhou = true;
  }
  return atual.accessToken;
}
