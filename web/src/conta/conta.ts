// The enter sequence shared by start-up and pairing, and the sign-out that erases this computer's copy of the
// account.
import { estadoGeral, type EstadoGeral } from "../estado/geral";
import { nativo, type Usuario } from "../nativo";
import { servico } from "../servico";
import {
  esquecerSessao, geracaoDaSessao, gravarSessao, retirarSessao, sessaoAtual, sessaoVigente, type Autenticacao,
} from "../servico/sessao";
import { buscarMidiasFaltando, limparAnexosLocais } from "../anexos";
import { rodarFila } from "../saida";
import { registrarEventos } from "../canal/eventos";
import { reenviarRecibos, zerarRecibos } from "../canal/recibos";
import { atualizarSelo, zerarSelo } from "../canal/selo";
import { pararSincronia, proximoPedido, sincronizar } from "../canal/sincronia";
import {
  aoConectar, aoCriarCanal, aoSessaoRecusada, assinarPresencas, conectar, desconectarCanal, emitirComResposta,
} from "../canal/tempoReal";
import { apagarChave, esperarHistorico, guardarChave, importarPendentes } from "./historicoCelular";

export const TEXTO_RECUSADA = "Sua sessão neste computador terminou. Leia o QR Code de novo para entrar.";

// The sentence added to a sign-out's notice when the erased store still held messages that never left.
export function textoDasDescartadas(n: number): string {
  return n === 1 ? "1 mensagem não enviada foi descartada." : `${n} mensagens não enviadas foram descartadas.`;
}

let removerAoConectar: (() => void) | null = null;

// Every connect, the first included: catch up, then the outbox and presence; pending receipts; the open
// conversation announced again.
function aoCadaConexao(): void {
  void sincronizar().then(() => {
    void rodarFila().catch(() => {});
    void assinarPresencas();
  });
  reenviarRecibos();
  const aberta = estadoGeral.get().aberta;
  if (aberta) void emitirComResposta("conversation:open", { conversationId: aberta }).catch(() => {});
}

// The longest the signed-in screen waits for the catch-up's first request.
const ESPERA_PELO_PRIMEIRO_PEDIDO_MS = 300;

export async function abrirConta(usuario: Usuario): Promise<void> {
  await nativo.banco.abrir(usuario.id);
  const geracao = geracaoDaSessao();
  void nativo.midia.faxina().catch(() => {});
  estadoGeral.set({ eu: usuario, avisoSaida: null });
  aoSessaoRecusada(() => void encerrarSessao(TEXTO_RECUSADA));
  aoCriarCanal((canal) => registrarEventos(canal, (aviso) => encerrarSessao(aviso ?? null)));
  removerAoConectar?.();
  removerAoConectar = aoConectar(aoCadaConexao);
  conectar();
  const pedida = proximoPedido();
  void sincronizar().then(() => buscarMidiasFaltando()).catch(() => {});
  void atualizarSelo();
  void importarPendentes(usuario.id).catch(() => 0);
  // The signed-in screen's first draw holds the page's thread for a few hundred milliseconds where the desktop
  // draws in software; the catch-up's first page is asked for before it, so the service answers meanwhile.
  await Promise.race([pedida, new Promise((ok) => setTimeout(ok, ESPERA_PELO_PRIMEIRO_PEDIDO_MS))]);
  if (sessaoVigente(geracao) && estadoGeral.get().eu === usuario) estadoGeral.set({ fase: "pronto" });
}

// An approved QR code: the session, the history key and the user are stored, then the account opens.
export async function concluirPareamento(auth: Autenticacao): Promise<void> {
  await gravarSessao(auth);
  await guardarChave(auth.user.id);
  await nativo.banco.abrir(auth.user.id);
  await nativo.banco.definirEstado("eu", JSON.stringify(auth.user));
  await abrirConta(auth.user);
  void esperarHistorico(auth.user.id);
}

let saindo: Promise<void> | null = null;

// Signs this computer out: stops everything, deletes the store, the history key and the session, badge 0. A
// notice also counts the unsent messages erased with the store. A second call while one runs joins it: the store
// is erased once and the first notice stands.
export function encerrarSessao(aviso: string | null = null, avisarServico = false): Promise<void> {
  saindo ??= sair(aviso, avisarServico).finally(() => {
    saindo = null;
  });
  return saindo;
}

async function sair(aviso: string | null, avisarServico: boolean): Promise<void> {
  const sessao = sessaoAtual();
  if (avisarServico && sessao) {
    try {
      await servico.sair();
    } catch {
      // the local erasure goes on
    }
  }
  // From here on the session is over: late answers and refusals of its requests are dropped.
  retirarSessao();
  removerAoConectar?.();
  removerAoConectar = null;
  pararSincronia();
  desconectarCanal();
  zerarRecibos();
  limparAnexosLocais();
  if (sessao) {
    // What the user wrote and the service never got goes with the store: the notice says so.
    const naoEnviadas = await nativo.banco.pendentes().then((l) => l.length, () => 0);
    if (aviso && naoEnviadas > 0) aviso = `${aviso} ${textoDasDescartadas(naoEnviadas)}`;
    try {
      await nativo.banco.apagar(sessao.userId);
    } catch {
      // nothing more can be done about it here
    }
    await apagarChave(sessao.userId);
  }
  await esquecerSessao();
  await zerarSelo();
  const fim: Partial<EstadoGeral> = {
    fase: "login", eu: null, aberta: null, avisoSaida: aviso, historico: "nada", presenca: {}, digitando: {},
  };
  estadoGeral.set(fim);
}
