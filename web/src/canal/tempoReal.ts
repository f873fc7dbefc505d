// `tempoReal`: the one Socket.IO channel to the service, with the access token in its handshake and reconnection
// rules on top of the library's own backoff. Its state is mirrored in `estadoGeral.conexao`.
import { io, type Socket } from "socket.io-client";
import { estadoGeral, atualizarPresencas, type Conexao, type Presenca } from "../estado/geral";
import { limites } from "../estado/limites";
import { nativo, type PosicaoNaLista } from "../nativo";
import { ApiError } from "../servico/erros";
import { origemDaApi } from "../servico/origem";
import { renovarConexoes } from "../servico/ponteHttp";
import { geracaoDaSessao, renovarToken, sessaoAtual, sessaoVigente, tokenValido } from "../servico/sessao";

let canal: Socket | null = null;
let timerDeReconexao: ReturnType<typeof setTimeout> | null = null;
let tokensRecusados = 0;
const aoConectarLista: (() => void)[] = [];
let aoRecusada: (() => void) | null = null;
let aoCriar: ((canal: Socket) => void) | null = null;

const definirConexao = (conexao: Conexao) => estadoGeral.set({ conexao });

// The handshake's token, computed at every attempt: a fresh one when it is about to expire.
async function tokenDoAperto(): Promise<string> {
  try {
    const t = await tokenValido();
    if (t) return t;
  } catch {
    // fall back to the token held, if any
  }
  return sessaoAtual()?.accessToken ?? "";
}

export function conectar(): void {
  if (canal) {
    if (!canal.connected && !canal.active) canal.connect();
    return;
  }
  const s = io(origemDaApi, {
    transports: ["websocket"],
    autoConnect: false,
    reconnection: true,
    reconnectionDelay: 1000,
    reconnectionDelayMax: 15000,
    timeout: 15000,
    auth: (cb) => {
      void tokenDoAperto().then((token) => cb({ token }));
    },
  });
  canal = s;
  aoCriar?.(s);
  ligarConexao(s);
  definirConexao("conectando");
  s.connect();
}

function ligarConexao(s: Socket): void {
  let conectou = false;
  s.on("connect", () => {
    // The HTTP connections from before the drop may be as dead as the channel's was: the catch-up after it
    // must not wait on one. The channel's first connect follows no drop: the sign-in's connections are fresh,
    // and the first sync's requests in flight on them go on instead of being sent again on new ones.
    if (conectou) renovarConexoes();
    conectou = true;
    tokensRecusados = 0;
    definirConexao("conectado");
    for (const f of [...aoConectarLista]) {
      try {
        f();
      } catch {
        // one callback's failure does not stop the others
      }
    }
  });
  s.on("disconnect", (motivo) => {
    renovarConexoes();
    definirConexao(s.active ? "conectando" : "desconectado");
    // After the service closes the channel the library does not retry by itself.
    if (motivo === "io server disconnect" && sessaoAtual()) agendarReconexao(1500);
  });
  s.io.on("reconnect_attempt", () => definirConexao("conectando"));
  s.on("connect_error", (erro: Error) => {
    const mensagem = erro?.message;
    if (mensagem === "SESSION_REVOKED") {
      aoRecusada?.();
      return;
    }
    if (mensagem === "TOKEN_EXPIRED" || mensagem === "UNAUTHENTICATED") {
      tokensRecusados += 1;
      definirConexao("conectando");
      const geracao = geracaoDaSessao();
      renovarToken().then(
        () => agendarReconexao(tokensRecusados > 3 ? 10_000 : 200),
        () => {
          // The service's own refusal has signed the computer out already. Any other failure (the network, a
          // server error) is retried on the network's delay: nothing else would try again before the window
          // regains the focus.
          if (canal === s && sessaoVigente(geracao) && sessaoAtual()) agendarReconexao(5000);
          else if (canal === s) definirConexao("desconectado");
        },
      );
      return;
    }
    if (s.active) definirConexao("conectando");
    else {
      definirConexao("desconectado");
      agendarReconexao(3000);
    }
  });
}

function agendarReconexao(ms: number): void {
  if (timerDeReconexao) clearTimeout(timerDeReconexao);
  timerDeReconexao = setTimeout(() => {
    timerDeReconexao = null;
    if (canal && !canal.connected && sessaoAtual()) {
      definirConexao("conectando");
      canal.connect();
    }
  }, ms);
}

export function desconectarCanal(): void {
  if (timerDeReconexao) clearTimeout(timerDeReconexao);
  timerDeReconexao = null;
  const s = canal;
  canal = null;
  if (s) {
    s.removeAllListeners();
    s.io.removeAllListeners();
    s.disconnect();
  }
  definirConexao("desconectado");
}

export function reconectarJa(): void {
  if (canal && !canal.connected) {
    definirConexao("conectando");
    canal.connect();
  }
}

// The network changed, the computer woke up or the program did not run for a while: the channel may look
// connected on a connection that is gone. It is ended and connected anew (the connect's own pass catches up).
export function renovarCanal(): void {
  const s = canal;
  if (!s || !sessaoAtual()) return;
  if (timerDeReconexao) clearTimeout(timerDeReconexao);
  timerDeReconexao = null;
  s.disconnect();
  definirConexao("conectando");
  s.connect();
}

export const canalConectado = (): boolean => !!canal?.connected;

export function emitirComResposta<T = unknown>(evento: string, dados: unknown, ms: number = limites.ackMs): Promise<T> {
  const s = canal;
  if (!s || !s.connected) return Promise.reject(new ApiError("NETWORK", "Desconectado", 0));
  return new Promise<T>((ok, falha) => {
    s.timeout(ms).emit(evento, dados, (erro: unknown, resposta: any) => {
      if (erro) {
        falha(new ApiError("TIMEOUT", "Sem resposta do servidor", 0));
        return;
      }
      if (resposta && typeof resposta === "object" && resposta.error) {
        const e = resposta.error;
        const detalhes = e.details && typeof e.details === "object" ? e.details : {};
        falha(new ApiError(e.code || "INTERNAL", e.message || "Erro", 0, detalhes, true));
        return;
      }
      ok(resposta as T);
    });
  });
}

export function emitir(evento: string, dados: unknown): void {
  if (canal?.connected) canal.emit(evento, dados);
}

export function aoConectar(f: () => void): () => void {
  aoConectarLista.push(f);
  return () => {
    const i = aoConectarLista.indexOf(f);
    if (i >= 0) aoConectarLista.splice(i, 1);
  };
}

export function aoSessaoRecusada(f: () => void): void {
  aoRecusada = f;
}

export function aoCriarCanal(f: (canal: Socket) => void): void {
  aoCriar = f;
}

const JANELA_DE_PRESENCAS = 400;

// Presence of the direct-chat peers that are still in their conversations, at most 200.
export async function assinarPresencas(): Promise<void> {
  try {
    // In list order, window by window, only as far as the 200th peer: a large account's list is not read whole.
    const ids: string[] = [];
    let apos: PosicaoNaLista | null = null;
    try {
      for (;;) {
        const janela: any[] = (await nativo.banco.janelaDeConversas(JANELA_DE_PRESENCAS, apos)) ?? [];
        for (const c of janela) {
          if (c?.type === "DIRECT" && typeof c.peerId === "string" && c.peerId && !c.leftAt && !ids.includes(c.peerId)) {
            ids.push(c.peerId);
            if (ids.length === 200) break;
          }
        }
        if (ids.length === 200 || janela.length < JANELA_DE_PRESENCAS) break;
        const ultima = janela[janela.length - 1];
        apos = { id: String(ultima.id), isPinned: !!ultima.isPinned, lastActivityAt: String(ultima.lastActivityAt ?? "") };
      }
    } catch {
      // the peers found so far
    }
    if (!ids.length) return;
    const r = await emitirComResposta<{ presence?: Presenca[] }>("presence:subscribe", { userIds: ids });
    atualizarPresencas(Array.isArray(r?.presence) ? r.presence : []);
  } catch {
    // presence is best effort
  }
}
