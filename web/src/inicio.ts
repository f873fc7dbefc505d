// `iniciarPagina`: the start-up sequence, run once by the root component (which shows the login screen when it
// fails). A stored session with a stored user enters even without a network.
import { estadoGeral } from "./estado/geral";
import { nativo, type Usuario } from "./nativo";
import { servico } from "./servico";
import { aoTerminarSessao, lerSessao } from "./servico/sessao";
import { descritorDoAparelho } from "./conta/aparelho";
import { abrirConta, encerrarSessao } from "./conta/conta";
import { ehErroDoCofre } from "./conta/erroDoCofre";

export const TEXTO_DESCONECTADO = "Este computador foi desconectado pelo celular.";
export const TEXTO_TERMINOU = "Sua sessão terminou. Entre de novo.";

async function usuarioGuardado(): Promise<Usuario | null> {
  try {
    const texto = await nativo.banco.estado("eu");
    if (!texto) return null;
    const u = JSON.parse(texto);
    return u && typeof u === "object" && !Array.isArray(u) ? u : null;
  } catch {
    return null;
  }
}

export async function iniciarPagina(): Promise<void> {
  await descritorDoAparelho();
  aoTerminarSessao((motivo) => encerrarSessao(motivo === "SESSION_REVOKED" ? TEXTO_DESCONECTADO : TEXTO_TERMINOU));
  const sessao = await lerSessao();
  if (!sessao) {
    estadoGeral.set({ fase: "login" });
    return;
  }
  await nativo.banco.abrir(sessao.userId);
  let eu = await usuarioGuardado();
  if (!eu || eu.id !== sessao.userId) {
    try {
      eu = await servico.eu();
    } catch {
      estadoGeral.set({ fase: "login" }); // the stored session stays for the next start-up
      return;
    }
  }
  await abrirConta(eu!);
  void atualizarEu(sessao.userId);
}

let comecando: Promise<void> | null = null;

// Runs start-up, once at a time: a keyring that cannot be read keeps the splash with its error and a way to
// try again (the stored session is neither lost nor paired over); any other failure shows the login screen.
export function comecar(): Promise<void> {
  comecando ??= (async () => {
    estadoGeral.set({ erroDoCofre: null });
    try {
      await iniciarPagina();
    } catch (e) {
      if (ehErroDoCofre(e)) estadoGeral.set({ erroDoCofre: e.message });
      else estadoGeral.set({ fase: "login" });
    }
  })().finally(() => {
    comecando = null;
  });
  return comecando;
}

// The signed-in user again from the service, in the background; an answer that arrives after a sign-out, or
// for another account, is dropped.
async function atualizarEu(usuario: string): Promise<void> {
  try {
    const u = await servico.eu();
    if (!u || u.id !== usuario || estadoGeral.get().eu?.id !== usuario) return;
    estadoGeral.set({ eu: u });
    await nativo.banco.definirEstado("eu", JSON.stringify(u));
  } catch {
    // kept as stored
  }
}
