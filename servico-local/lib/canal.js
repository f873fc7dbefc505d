// The real-time channel: Socket.IO 4 over WebSocket only, the access token in the handshake's `auth`.
// Refusals happen in the middleware with Error(code), which the client sees as connect_error's message.
import { Server } from "socket.io";
import { ErroDoServico } from "./dados.js";

const ACK_DE_ERRO = (e) => ({
  error: e instanceof ErroDoServico
    ? { code: e.code, message: e.message, details: e.details ?? {} }
    : { code: "INTERNAL", message: "Erro interno", details: {} },
});

export function abrirCanal(servidorHttp, d) {
  const io = new Server(servidorHttp, { path: "/socket.io", transports: ["websocket"], serveClient: false, cors: { origin: true } });

  d.emitirPara = (userId, evento, dados, exceto = null) => {
    const sala = io.to("u:" + userId);
    (exceto ? sala.except(exceto) : sala).emit(evento, dados);
  };
  d.desconectarSessao = (sessionId) => io.in("s:" + sessionId).disconnectSockets(true);

  io.use((socket, seguir) => {
    const recusa = d.config.recusasDoCanal[0];
    if (recusa) {
      if (--recusa.vezes <= 0) d.config.recusasDoCanal.shift();
      return seguir(new Error(recusa.mensagem));
    }
    try {
      socket.data.sessao = d.sessaoDoToken(socket.handshake.auth?.token);
      seguir();
    } catch (e) {
      seguir(new Error(e instanceof ErroDoServico ? e.code : "INTERNAL"));
    }
  });

  io.on("connection", (socket) => {
    const s = socket.data.sessao;
    const eu = s.userId;
    socket.join(["u:" + eu, "s:" + s.sessionId]);
    d.conectados = (d.conectados ?? 0) + 1;
    d.conexoesDoCanal = (d.conexoesDoCanal ?? 0) + 1;
    socket.on("disconnect", () => d.conectados--);

    // Every handler answers its acknowledgement, when the client asked for one, with a result or {error}.
    const tratar = (evento, fazer) => {
      socket.on(evento, (dados, responder) => {
        let resultado;
        try {
          if (s.revogada) throw new ErroDoServico(401, "SESSION_REVOKED", "Sessão encerrada");
          resultado = fazer(dados ?? {});
        } catch (e) {
          resultado = ACK_DE_ERRO(e);
        }
        if (typeof responder === "function") responder(resultado ?? { ok: true });
      });
    };

    tratar("message:send", (p) => ({ message: d.vistaDaMensagem(d.enviar(eu, p, socket.id)) }));
    tratar("message:delivered", (p) => {
      const c = d.conversaDoMembro(p.conversationId, eu);
      d.entregar(c, eu, Number(p.messageId) || 0);
      return { ok: true };
    });
    tratar("message:read", (p) => {
      const c = d.conversaDoMembro(p.conversationId, eu);
      d.ler(c, eu, Number(p.lastReadMessageId) || 0);
      return { ok: true };
    });
    tratar("presence:subscribe", (p) => {
      const ids = Array.isArray(p.userIds) ? p.userIds.slice(0, 200) : [];
      const online = new Set([...io.of("/").sockets.values()].map((x) => x.data.sessao?.userId));
      return {
        presence: ids.filter((id) => d.usuarios.has(id)).map((id) => ({
          userId: id, online: online.has(id) || d.config.online.includes(id),
          lastSeenAt: d.usuarios.get(id).lastSeenAt ?? null,
        })),
      };
    });
    tratar("conversation:open", (p) => {
      socket.data.aberta = p.conversationId ?? null;
      return { ok: true };
    });
    for (const evento of ["typing:start", "typing:stop"]) {
      tratar(evento, (p) => {
        const c = d.conversaDoMembro(p.conversationId, eu);
        for (const u of c.membros.keys()) {
          if (u === eu) continue;
          d.emitirPara(u, evento, { conversationId: c.id, userId: eu, name: d.usuarios.get(eu)?.name ?? "" });
        }
      });
    }
  });
  return io;
}
