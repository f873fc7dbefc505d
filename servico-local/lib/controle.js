// The control API under /_controle/: tests (and the demo) play the phone and the other users through it.
// Documented in README.md.
import { createHash } from "node:crypto";
import { Rotas } from "./http.js";
import { EU } from "./semente.js";
import { invalido, naoEncontrado } from "./dados.js";
import { selarHistorico, documentoDoHistorico } from "./historico.js";

// Tokens never appear in the request journal: only a short fingerprint that a test can compute too.
export const impressao = (ficha) => createHash("sha256").update(String(ficha)).digest("hex").slice(0, 16);

export function rotasDeControle(d, servico) {
  const r = new Rotas();
  const sessaoAlvo = (c) => {
    if (c.sessionId) {
      const s = d.sessoes.get(c.sessionId);
      if (!s) throw naoEncontrado("Sessão não encontrada");
      return [s];
    }
    const usuario = c.usuario ?? EU;
    return [...d.sessoes.values()].filter((s) => s.userId === usuario && !s.revogada);
  };

  r.add("GET /_controle/estado", () => ({
    demo: d.config.demo,
    sessoes: [...d.sessoes.values()].map((s) => ({
      sessionId: s.sessionId, userId: s.userId, deviceId: s.deviceId, revogada: s.revogada,
      accessTokenExpiresAt: new Date(s.expiraEm).toISOString(),
    })),
    pareamentos: [...d.pareamentos.values()].map((p) => ({
      pairingId: p.pairingId, status: p.status, consultas: p.consultas, entregue: !!p.entregue, device: p.device,
    })),
    conectados: d.conectados ?? 0,
    conexoesDoCanal: d.conexoesDoCanal ?? 0, // channel connections accepted since start, for waiting on a reconnect
    pedidosDeHistorico: d.pedidosDeHistorico.length,
    transferencias: [...d.transferencias.values()].map(({ id, userId, concluida }) => ({ id, userId, concluida })),
  }));
  r.add("POST /_controle/reiniciar", () => {
    servico.liberarRegras();
    d.reiniciar();
    servico.diario.length = 0;
  });
  r.add("POST /_controle/config", (c) => {
    for (const k of Object.keys(c.corpo)) {
      if (!(k in d.config) || typeof d.config[k] === "function") throw invalido(`Ajuste desconhecido: ${k}`);
      d.config[k] = c.corpo[k];
    }
    const { origem, ...resto } = d.config;
    void origem;
    return resto;
  });

  // ---- sessions and pairing ----
  r.add("POST /_controle/sessoes", (c) => {
    const s = d.abrirSessao(c.corpo.usuario ?? EU, { deviceId: c.corpo.deviceId ?? "", platform: "desktop" });
    if (c.corpo.vidaSegundos != null) s.expiraEm = Date.now() + c.corpo.vidaSegundos * 1000;
    s.chaveHistorico = c.corpo.chave ?? null;
    return d.autenticacao(s);
  });
  r.add("POST /_controle/sessoes/revogar", (c) => {
    const alvo = sessaoAlvo(c.corpo);
    for (const s of alvo) d.revogar(s);
    return { revogadas: alvo.map((s) => s.sessionId) };
  });
  r.add("POST /_controle/sessoes/expirar", (c) => {
    const alvo = sessaoAlvo(c.corpo);
    for (const s of alvo) s.expiraEm = Date.now() - 1000;
    return { expiradas: alvo.map((s) => s.sessionId) };
  });
  r.add("POST /_controle/pareamentos/aprovar", (c) => {
    const p = d.pareamento(c.corpo.pairingId);
    const s = d.aprovarPareamento(p, c.corpo.usuario ?? EU, c.corpo.chave ?? null);
    return { pairingId: p.pairingId, sessionId: s.sessionId, userId: s.userId };
  });
  r.add("POST /_controle/pareamentos/expirar", (c) => {
    const p = d.pareamento(c.corpo.pairingId);
    d.expirarPareamento(p);
    return { pairingId: p.pairingId };
  });

  // ---- the other users ----
  r.add("POST /_controle/mensagens", (c) => {
    const { conversationId, senderId, ...resto } = c.corpo;
    const conversa = d.conversaDoMembro(conversationId, senderId);
    const m = d.gravarMensagem({ type: "TEXT", ...resto, conversationId, senderId });
    for (const u of conversa.membros.keys()) d.emitirPara(u, "message:new", d.vistaDaMensagem(m));
    return d.vistaDaMensagem(m);
  });
  // A backlog that arrived while the user was away: `conversas` direct conversations with new users, then
  // `mensagens` messages from them spread in turn over those conversations, without any channel event (they
  // wait for the next sync). Answers each conversation's newest message id.
  r.add("POST /_controle/acumulo", (c) => {
    const usuario = c.corpo.usuario ?? EU;
    const conversas = Number(c.corpo.conversas), mensagens = Number(c.corpo.mensagens);
    if (!(conversas >= 1 && conversas <= 50_000 && mensagens >= 0 && mensagens <= 500_000)) {
      throw invalido("conversas (1 a 50000) e mensagens (0 a 500000)");
    }
    const ids = [];
    for (let i = 0; i < conversas; i++) {
      const outro = `usr-acumulo-${i}`;
      d.usuarios.set(outro, { id: outro, name: `Contato ${i}`, username: `contato${i}`, avatarUrl: null, phone: null });
      ids.push(d.criarConversa({ id: `cnv-acumulo-${i}`, type: "DIRECT", members: [[usuario, "MEMBER"], [outro, "MEMBER"]] }).id);
    }
    // One millisecond apart, ending now: each message has a time of its own, so the list's order is the order
    // in which they came.
    const ultimas = {}, desde = Date.now() - mensagens;
    for (let j = 0; j < mensagens; j++) {
      const i = j % conversas;
      const quando = new Date(desde + j + 1).toISOString();
      ultimas[ids[i]] = d.gravarMensagem({ conversationId: ids[i], senderId: `usr-acumulo-${i}`, content: `Mensagem ${j} da fila` }, quando).id;
    }
    return { ultimas };
  });
  r.add("POST /_controle/membros/remover", (c) => {
    d.removerMembro(d.conversa(c.corpo.conversationId), c.corpo.userId ?? EU);
  });
  r.add("POST /_controle/eventos", (c) => {
    if (typeof c.corpo.evento !== "string") throw invalido("evento é obrigatório");
    d.emitirPara(c.corpo.usuario ?? EU, c.corpo.evento, c.corpo.dados ?? {});
  });
  // The service closes the channel of these sessions, as it does on a restart or a deploy: the client is told
  // "io server disconnect" and reconnects by itself.
  r.add("POST /_controle/canal/derrubar", (c) => {
    const alvo = sessaoAlvo(c.corpo);
    for (const s of alvo) d.desconectarSessao(s.sessionId);
    return { derrubadas: alvo.map((s) => s.sessionId) };
  });
  r.add("POST /_controle/canal/recusar", (c) => {
    if (typeof c.corpo.mensagem !== "string") throw invalido("mensagem é obrigatória");
    d.config.recusasDoCanal.push({ mensagem: c.corpo.mensagem, vezes: c.corpo.vezes ?? 1 });
  });

  // ---- phone history ----
  r.add("POST /_controle/historico", (c) => {
    const [s] = sessaoAlvo(c.corpo);
    if (!s) throw naoEncontrado("Sessão não encontrada");
    const chave = c.corpo.chave ?? s.chaveHistorico;
    if (!chave) throw invalido("Sem chave: aprove o pareamento com a chave do QR ou passe `chave`");
    const pacote = selarHistorico(c.corpo.documento ?? documentoDoHistorico(d, s.userId, c.corpo), chave);
    const t = d.publicarHistorico(s, pacote);
    return { id: t.id, downloadUrl: t.downloadUrl, bytes: pacote.length };
  });

  // ---- the update on offer ----
  // {manifesto, pacote (base64)}: latest.json answers the manifest, /atualizacoes/pacote the bundle's bytes.
  r.add("POST /_controle/atualizacao", (c) => {
    const { manifesto, pacote } = c.corpo;
    if (!manifesto || typeof manifesto !== "object") throw invalido("Falta `manifesto`");
    if (pacote != null && typeof pacote !== "string") throw invalido("`pacote` deve ser base64");
    d.atualizacao = { manifesto, pacote: pacote == null ? null : Buffer.from(pacote, "base64") };
    return { url: d.config.origem() + "/atualizacoes/pacote" };
  });

  // ---- holding and failing requests ----
  r.add("POST /_controle/regras", (c) => servico.novaRegra(c.corpo));
  r.add("DELETE /_controle/regras", () => servico.liberarRegras());
  r.add("GET /_controle/pedidos", () => ({ pedidos: servico.diario }));
  r.add("DELETE /_controle/pedidos", () => {
    servico.diario.length = 0;
  });
  return r;
}
