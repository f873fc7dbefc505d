// `registrarEventos`: the handlers of the service's events on a new channel. Failures of their store commands are
// not reported: the next synchronisation repairs what they missed.
import type { Socket } from "socket.io-client";
import {
  atualizarPresencas, estadoGeral, limparDigitando, marcarDigitando, marcarMudanca, meuId, type Presenca,
} from "../estado/geral";
import { avisar } from "../estado/avisos";
import { nativo, type Json } from "../nativo";
import { sessaoAtual } from "../servico/sessao";
import { importarPendentes, textoDoTrazido } from "../conta/historicoCelular";
import {
  ajustarConversaLocal, conversaRemovida, guardarConversas, ingestao, mensagemApagada, registrarMinhaLeitura,
} from "./ingestao";
import { sincronizarDepois } from "./sincronia";

export const TEXTO_REVOGADA =
  "Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.";

type Encerrar = (aviso?: string | null) => unknown;

const quieto = (f: () => unknown) => {
  try {
    void Promise.resolve(f()).catch(() => {});
  } catch {
    // see above
  }
};

export function registrarEventos(canal: Socket, encerrarSessao: Encerrar): void {
  const em = (evento: string, f: (d: any) => unknown) => canal.on(evento, (d: any) => quieto(() => f(d ?? {})));

  em("message:new", (m) => {
    if (m.senderId !== meuId() && m.conversationId != null && m.senderId != null) {
      limparDigitando(String(m.conversationId), String(m.senderId));
    }
    const feita = ingestao([m], "socket");
    sincronizarDepois(8000);
    return feita;
  });
  em("message:updated", (m) => {
    const feita = ingestao([m], "socket");
    sincronizarDepois(8000);
    return feita;
  });
  em("message:deleted", (d) => mensagemApagada(d.conversationId, d.messageId, d.scope || "everyone"));
  const reacao = async (d: any) => {
    const conversa = await nativo.banco.reacoes(d.messageId, (d.reactions ?? null) as Json);
    if (conversa) marcarMudanca({ conversas: false, mensagens: [conversa] });
  };
  em("reaction:added", reacao);
  em("reaction:removed", reacao);
  em("message:delivered", (d) => {
    if (d.userId !== meuId()) return ajustarConversaLocal(d.conversationId, { deliveredUpToId: d.deliveredUpToId });
  });
  em("message:read", (d) => {
    if (d.userId === meuId()) return registrarMinhaLeitura(d.conversationId, d.upToId);
    return ajustarConversaLocal(d.conversationId, { readUpToId: d.readUpToId, deliveredUpToId: d.readUpToId });
  });
  em("typing:start", (d) => {
    if (d.userId !== meuId()) marcarDigitando(d.conversationId, d.userId, d.name ?? "");
  });
  em("typing:stop", (d) => limparDigitando(d.conversationId, d.userId));
  em("presence:update", (p: Presenca) => atualizarPresencas([p]));
  em("conversation:new", (c) => guardarConversas([c]));
  em("conversation:updated", (c) => guardarConversas([c]));
  em("conversation:removed", (d) => conversaRemovida(d.conversationId));
  em("conversation:cleared", async (d) => {
    await nativo.banco.limparAte(d.conversationId, d.upToId);
    marcarMudanca({ mensagens: [d.conversationId], linhas: [d.conversationId] });
  });
  em("group:member_added", () => sincronizarDepois(500));
  em("group:member_removed", () => sincronizarDepois(500));
  em("session:revoked", (d) => {
    const id = d.sessionId;
    if (typeof id === "string" && id && id === sessaoAtual()?.sessionId) return encerrarSessao(TEXTO_REVOGADA);
  });
  em("location:live", (d) => {
    if (d.messageId == null) return;
    estadoGeral.set((e) => ({ aoVivo: { ...e.aoVivo, [d.messageId]: d.live } }));
  });
  em("draft:updated", async (d) => {
    await nativo.banco.ajustarConversa(d.conversationId, { draft: d.draft ?? null });
    marcarMudanca({ linhas: [d.conversationId] });
  });
  em("folders:changed", () => estadoGeral.set((e) => ({ versaoPastas: e.versaoPastas + 1 })));
  em("topics:changed", () => {});
  em("join-request:new", (d) => {
    avisar("info", (d.name || "Alguém") + " pediu para entrar no grupo. Aprove pelo celular.");
    sincronizarDepois(500);
  });
  em("join-request:declined", () => avisar("info", "Seu pedido para entrar no grupo foi recusado."));
  em("history:ready", async () => {
    const eu = meuId();
    if (!eu) return;
    const n = await importarPendentes(eu);
    if (n > 0) avisar("ok", textoDoTrazido(n));
  });
}
