// The service's in-memory state: users, sessions, pairings, conversations, messages, uploads, history transfers
// and the change log behind /v1/sync. REST, the real-time channel and the control API all act through it.
import { randomBytes, randomUUID } from "node:crypto";
import {
  EU, usuariosDaSemente, conversasDaSemente, mensagensDaSemente, horaDaSemente, FOTO_DA_MESA, MINIATURA_DA_MESA,
  RELATORIO, pastasDaSemente,
  pacotesDeFigurinhas,
} from "./semente.js";
import { fotoDaMesa, miniaturaDaMesa } from "./desenhos.js";
import { relatorioDeNovembro } from "./documento.js";

export class ErroDoServico extends Error {
  constructor(status, code, message, details = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}
const erro = (status, code, message, details) => new ErroDoServico(status, code, message, details);
export const naoEncontrado = (mensagem) => erro(404, "NOT_FOUND", mensagem);
export const invalido = (m, details) => erro(400, "VALIDATION_ERROR", m, details);

const ficha = (bytes = 24) => randomBytes(bytes).toString("base64url");
const agora = () => new Date().toISOString();

export class Dados {
  constructor(config) {
    this.config = config;
    // Set by the channel: delivers an event to every socket of a user (except one socket, when given).
    this.emitirPara = () => {};
    this.desconectarSessao = () => {};
    this.reiniciar();
  }

  reiniciar() {
    this.usuarios = new Map();
    this.sessoes = new Map(); // sessionId -> session
    this.porAcesso = new Map(); // access token -> sessionId
    this.aposentados = new Map(); // rotated access token -> sessionId
    this.porRenovacao = new Map(); // refresh token -> sessionId
    this.pareamentos = new Map();
    this.conversas = new Map();
    this.mensagens = new Map(); // id -> message
    this.porPublico = new Map(); // publicId -> id
    this.uploads = new Map();
    this.anexos = new Map(); // attachment id -> attachment, once an upload completes
    this.midias = new Map(); // media id -> {mime, bytes}
    this.transferencias = new Map();
    this.pastas = structuredClone(pastasDaSemente);
    this.privacidade = new Map();
    this.atualizacao = null; // {manifesto, pacote: Buffer}: the update on offer, set through the control API
    this.traducoesHoje = 0;
    this.registro = []; // the change log: {seq, tipo: "c"|"m"|"r", id, usuarios}
    this.seq = 0;
    this.proximaMensagem = 1000;
    this.pedidosDeHistorico = [];
    this.vistas = new Map();

    for (const u of usuariosDaSemente) this.usuarios.set(u.id, structuredClone(u));
    this.midias.set(FOTO_DA_MESA, { mime: "image/png", bytes: fotoDaMesa() });
    this.midias.set(MINIATURA_DA_MESA, { mime: "image/png", bytes: miniaturaDaMesa() });
    this.midias.set(RELATORIO, { mime: "application/pdf", bytes: relatorioDeNovembro() });
    const anexosDaSemente = {
      [FOTO_DA_MESA]: () =>
        this.anexoDaMidia(FOTO_DA_MESA, "IMAGE", "mesa.png", "image/png", MINIATURA_DA_MESA, { width: 480, height: 360 }),
      [RELATORIO]: () => this.anexoDaMidia(RELATORIO, "DOCUMENT", "Relatório de novembro.pdf", "application/pdf"),
    };
    for (const c of conversasDaSemente) {
      this.criarConversa({ ...c, createdAt: horaDaSemente(0) });
    }
    for (const [conversa, autor, minutos, type, content, extra = {}] of mensagensDaSemente) {
      const { anexo, ...resto } = extra;
      const attachments = anexo ? [anexosDaSemente[anexo]()] : [];
      this.gravarMensagem({ conversationId: conversa, senderId: autor, type, content, attachments, ...resto },
        horaDaSemente(minutos));
    }
    // The demo user has read everything up to its own last message in each conversation.
    for (const c of this.conversas.values()) {
      const minhas = c.ids.map((id) => this.mensagens.get(id)).filter((m) => m.senderId === EU);
      if (minhas.length) this.ler(c, EU, minhas[minhas.length - 1].id, false);
    }
  }

  // ---- change log ----
  anotar(tipo, id, usuarios) {
    this.registro.push({ seq: ++this.seq, tipo, id, usuarios: [...usuarios] });
  }

  // ---- users ----
  usuario(id) {
    const u = this.usuarios.get(id);
    if (!u) throw naoEncontrado("Usuário não encontrado");
    return u;
  }
  resumoDoUsuario(id) {
    const u = this.usuarios.get(id);
    return u ? { id: u.id, name: u.name, username: u.username, avatarUrl: u.avatarUrl } : null;
  }

  // ---- sessions ----
  abrirSessao(userId, device = {}) {
    this.usuario(userId);
    const s = {
      sessionId: "ses-" + randomUUID(), userId, deviceId: device.deviceId ?? "", device, revogada: false,
      accessToken: "", refreshToken: "", expiraEm: 0, chaveHistorico: null,
    };
    this.sessoes.set(s.sessionId, s);
    this.girarFichas(s);
    return s;
  }
  girarFichas(s) {
    if (s.accessToken) {
      this.porAcesso.delete(s.accessToken);
      this.aposentados.set(s.accessToken, s.sessionId);
    }
    this.porRenovacao.delete(s.refreshToken);
    s.accessToken = "at-" + ficha();
    s.refreshToken = "rt-" + ficha();
    s.expiraEm = Date.now() + this.config.vidaDoTokenS * 1000;
    this.porAcesso.set(s.accessToken, s.sessionId);
    this.porRenovacao.set(s.refreshToken, s.sessionId);
  }
  autenticacao(s) {
    return {
      user: this.usuario(s.userId), sessionId: s.sessionId, accessToken: s.accessToken,
      accessTokenExpiresAt: new Date(s.expiraEm).toISOString(), refreshToken: s.refreshToken,
    };
  }
  // The session of a bearer token, or the refusal the REST API and the channel handshake both give.
  sessaoDoToken(token) {
    if (!token) throw erro(401, "UNAUTHENTICATED", "Token ausente");
    const id = this.porAcesso.get(token);
    if (!id) {
      if (this.aposentados.has(token)) {
        const velha = this.sessoes.get(this.aposentados.get(token));
        if (velha?.revogada) throw erro(401, "SESSION_REVOKED", "Sessão encerrada");
        throw erro(401, "TOKEN_EXPIRED", "Token expirado");
      }
      throw erro(401, "UNAUTHENTICATED", "Token inválido");
    }
    const s = this.sessoes.get(id);
    if (s.revogada) throw erro(401, "SESSION_REVOKED", "Sessão encerrada");
    if (Date.now() >= s.expiraEm) throw erro(401, "TOKEN_EXPIRED", "Token expirado");
    return s;
  }
  renovar({ refreshToken, deviceId }) {
    const id = typeof refreshToken === "string" ? this.porRenovacao.get(refreshToken) : undefined;
    const s = id && this.sessoes.get(id);
    if (!s) throw erro(401, "INVALID_REFRESH_TOKEN", "Token de renovação inválido");
    if (s.revogada) throw erro(401, "SESSION_REVOKED", "Sessão encerrada");
    if (s.deviceId && deviceId !== s.deviceId) throw erro(403, "DEVICE_MISMATCH", "Aparelho diferente");
    this.girarFichas(s);
    return this.autenticacao(s);
  }
  // The phone revoking a session announces it; a computer logging itself out is not told its own news.
  revogar(s, { anunciar = true } = {}) {
    if (s.revogada) return;
    s.revogada = true;
    if (anunciar) this.emitirPara(s.userId, "session:revoked", { sessionId: s.sessionId });
    this.desconectarSessao(s.sessionId);
  }

  // ---- pairing ----
  iniciarPareamento(device) {
    if (!device || typeof device.deviceId !== "string" || !device.deviceId) {
      throw invalido("device.deviceId é obrigatório");
    }
    if (!["desktop", "web"].includes(device.platform) || this.config.recusarPlataformas.includes(device.platform)) {
      throw invalido("Plataforma não aceita", { field: "device.platform" });
    }
    const p = {
      pairingId: "par-" + randomUUID(), secret: ficha(16), device, criadoEm: Date.now(),
      expiraEm: Date.now() + this.config.vidaDoQrS * 1000, status: "PENDING", consultas: 0, sessao: null,
    };
    this.pareamentos.set(p.pairingId, p);
    if (this.config.demo) {
      // The demo phone "scans" the code a few seconds after it is shown.
      p.timer = setTimeout(() => {
        if (p.status === "PENDING" && Date.now() < p.expiraEm) this.aprovarPareamento(p, EU, null);
      }, this.config.aprovarEmMs);
      p.timer.unref?.();
    }
    return {
      qr: `quorla://entrar?p=${p.pairingId}&s=${p.secret}`, pairingId: p.pairingId, secret: p.secret,
      expiresAt: new Date(p.expiraEm).toISOString(), expiresIn: this.config.vidaDoQrS,
    };
  }
  consultarPareamento({ pairingId, secret }) {
    const p = this.pareamentos.get(pairingId);
    if (!p || p.entregue) throw naoEncontrado("Pareamento não encontrado");
    if (p.secret !== secret) throw erro(403, "FORBIDDEN", "Segredo inválido");
    p.consultas++;
    if (p.status === "PENDING" && Date.now() >= p.expiraEm) p.status = "EXPIRED";
    if (p.status === "APPROVED") {
      p.entregue = true;
      return { status: "APPROVED", auth: this.autenticacao(p.sessao) };
    }
    return { status: p.status };
  }
  pareamento(id) {
    if (id) {
      const p = this.pareamentos.get(id);
      if (!p) throw naoEncontrado("Pareamento não encontrado");
      return p;
    }
    const abertos = [...this.pareamentos.values()].filter((p) => p.status === "PENDING");
    if (!abertos.length) throw naoEncontrado("Nenhum pareamento aberto");
    return abertos[abertos.length - 1];
  }
  aprovarPareamento(p, userId, chave) {
    if (p.status !== "PENDING") throw erro(409, "CONFLICT", "Pareamento não está aberto");
    clearTimeout(p.timer);
    p.sessao = this.abrirSessao(userId, p.device);
    p.sessao.chaveHistorico = chave ?? null;
    p.status = "APPROVED";
    return p.sessao;
  }
  expirarPareamento(p) {
    clearTimeout(p.timer);
    if (p.status === "PENDING") p.status = "EXPIRED";
  }

  // ---- conversations ----
  criarConversa({ id, type, title = null, description = null, peerId = null, members, createdAt = agora() }) {
    const c = {
      id: id ?? "cnv-" + randomUUID().slice(0, 8), type, title, description, avatarUrl: null, createdAt,
      updatedAt: createdAt, membros: new Map(), saidas: new Map(), porUsuario: new Map(), ids: [],
      options: { messageTtlSeconds: null, slowModeSeconds: null, onlyAdminsPost: type === "CHANNEL", onlyAdminsEdit: false },
      reactions: null, peerDe: new Map(),
    };
    for (const [userId, role] of members) c.membros.set(userId, role);
    if (type === "DIRECT") {
      const [a, b] = [...c.membros.keys()];
      c.peerDe.set(a, b);
      c.peerDe.set(b, a);
    }
    void peerId;
    this.conversas.set(c.id, c);
    this.anotar("c", c.id, c.membros.keys());
    return c;
  }
  conversa(id) {
    const c = this.conversas.get(id);
    if (!c) throw naoEncontrado("Conversa não encontrada");
    return c;
  }
  // A conversation the user may act in; 403 NOT_A_MEMBER when the user is not (or no longer) in it.
  conversaDoMembro(id, userId) {
    const c = this.conversa(id);
    if (!c.membros.has(userId)) throw erro(403, "NOT_A_MEMBER", "Você não participa desta conversa");
    return c;
  }
  estadoDe(c, userId) {
    let e = c.porUsuario.get(userId);
    if (!e) {
      e = { isMuted: false, isPinned: false, isArchived: false, markedUnread: false, lido: 0, entregue: 0, draft: null };
      c.porUsuario.set(userId, e);
    }
    return e;
  }
  visiveisPara(c, userId) {
    return c.ids.map((id) => this.mensagens.get(id)).filter((m) => !m.ocultaPara.has(userId));
  }
  vistaDaConversa(c, userId) {
    const e = this.estadoDe(c, userId);
    const outros = [...c.membros.keys()].filter((u) => u !== userId);
    const marca = (campo) => outros.reduce((max, u) => Math.max(max, this.estadoDe(c, u)[campo]), 0);
    const visiveis = this.visiveisPara(c, userId);
    const ultima = visiveis[visiveis.length - 1] ?? null;
    const naoLidas = visiveis.filter(
      (m) => m.id > e.lido && m.senderId !== userId && m.type !== "SYSTEM" && !m.deletedAt,
    ).length;
    const peerId = c.peerDe.get(userId) ?? null;
    const role = c.membros.get(userId) ?? null;
    const admin = role === "ADMIN" || role === "OWNER";
    return {
      id: c.id, type: c.type,
      title: c.type === "DIRECT" ? this.usuarios.get(peerId)?.name ?? "" : c.title,
      peerId, avatarUrl: c.avatarUrl, description: c.description, createdAt: c.createdAt, updatedAt: c.updatedAt,
      memberCount: c.membros.size,
      members: [...c.membros].map(([u, r]) => ({ userId: u, role: r, user: this.resumoDoUsuario(u) })),
      myRole: role,
      myRights: { deleteMessages: admin },
      myPermissions: { sendMessages: !c.options.onlyAdminsPost || admin, sendStickers: true },
      myRestriction: null,
      options: { ...c.options },
      reactions: c.reactions,
      draft: e.draft,
      leftAt: c.saidas.get(userId) ?? null,
      isMuted: e.isMuted, isPinned: e.isPinned, isArchived: e.isArchived, markedUnread: e.markedUnread,
      unreadCount: naoLidas,
      lastReadMessageId: e.lido || null,
      deliveredUpToId: marca("entregue") || null,
      readUpToId: marca("lido") || null,
      lastMessage: ultima ? this.vistaDaMensagem(ultima) : null,
    };
  }
  // Records a change of the conversation for its members and tells them over the channel.
  conversaMudou(c, evento = "conversation:updated", soPara = null) {
    this.anotar("c", c.id, soPara ?? c.membros.keys());
    for (const u of soPara ?? c.membros.keys()) this.emitirPara(u, evento, this.vistaDaConversa(c, u));
  }
  direta(userId, outro) {
    this.usuario(outro);
    for (const c of this.conversas.values()) {
      if (c.type === "DIRECT" && c.membros.has(userId) && c.membros.has(outro)) return c;
    }
    const c = this.criarConversa({ type: "DIRECT", members: [[userId, "MEMBER"], [outro, "MEMBER"]] });
    this.conversaMudou(c, "conversation:new");
    return c;
  }
  removerMembro(c, userId) {
    if (!c.membros.has(userId)) return;
    c.membros.delete(userId);
    c.saidas.set(userId, agora());
    this.anotar("r", c.id, [userId]);
    this.emitirPara(userId, "conversation:removed", { conversationId: c.id });
    for (const u of c.membros.keys()) this.emitirPara(u, "group:member_removed", { conversationId: c.id, userId });
    this.conversaMudou(c);
  }
  ler(c, userId, ate, avisar = true) {
    const e = this.estadoDe(c, userId);
    if (ate > e.lido) e.lido = ate;
    if (ate > e.entregue) e.entregue = ate;
    e.markedUnread = false;
    if (!avisar) return;
    this.anotar("c", c.id, [userId]);
    for (const u of c.membros.keys()) {
      this.emitirPara(u, "message:read", { userId, conversationId: c.id, readUpToId: e.lido, upToId: e.lido });
    }
  }
  entregar(c, userId, ate) {
    const e = this.estadoDe(c, userId);
    if (ate <= e.entregue) return;
    e.entregue = ate;
    for (const u of c.membros.keys()) {
      if (u !== userId) {
        this.emitirPara(u, "message:delivered", { userId, conversationId: c.id, deliveredUpToId: e.entregue });
      }
    }
  }

  // ---- messages ----
  anexoDaMidia(midiaId, type, fileName, mimeType, miniId = null, extra = {}) {
    const m = this.midias.get(midiaId);
    return {
      id: midiaId, type, fileName, mimeType, fileSize: m ? m.bytes.length : 0, width: extra.width ?? null,
      height: extra.height ?? null, durationMs: extra.durationMs ?? null,
      url: `${this.config.origem()}/midia/${midiaId}`,
      thumbnailUrl: miniId ? `${this.config.origem()}/midia/${miniId}` : null,
    };
  }
  gravarMensagem(campos, createdAt = agora()) {
    const c = this.conversa(campos.conversationId);
    const id = ++this.proximaMensagem;
    const autor = this.usuarios.get(campos.senderId);
    const m = {
      id, publicId: "pub-" + id.toString(36) + "-" + randomBytes(3).toString("hex"),
      clientMessageId: campos.clientMessageId ?? null, conversationId: c.id, senderId: campos.senderId,
      sender: { name: autor?.name ?? "", avatarUrl: autor?.avatarUrl ?? null },
      type: campos.type ?? "TEXT", content: campos.content ?? null,
      replyToMessageId: campos.replyToMessageId ?? null, replyTo: null, forwardedFromMessageId: null,
      createdAt, editedAt: null, deletedAt: null, updatedAt: createdAt,
      attachments: campos.attachments ?? [], reactions: [], ocultaPara: new Set(),
    };
    if (m.replyToMessageId != null) {
      const alvo = this.mensagens.get(m.replyToMessageId);
      if (alvo) {
        m.replyTo = {
          id: alvo.id, senderId: alvo.senderId, senderName: alvo.sender.name,
          preview: (alvo.content ?? "").slice(0, 80), deleted: !!alvo.deletedAt,
        };
      }
    }
    for (const k of ["meta", "silent", "spoiler", "sticker", "poll", "live"]) if (campos[k] != null) m[k] = campos[k];
    if (campos.viewOnce) {
      m.viewOnce = true;
      m.viewOnceOpenedBy = [];
    }
    if (campos.expiresInSeconds) m.expiresAt = new Date(Date.parse(createdAt) + campos.expiresInSeconds * 1000).toISOString();
    if (c.type === "CHANNEL") m.views = 0;
    this.mensagens.set(id, m);
    this.porPublico.set(m.publicId, id);
    c.ids.push(id);
    c.updatedAt = createdAt;
    this.estadoDe(c, m.senderId).lido = Math.max(this.estadoDe(c, m.senderId).lido, id);
    this.anotar("m", id, c.membros.keys());
    return m;
  }
  vistaDaMensagem(m) {
    const { ocultaPara, ...v } = m;
    void ocultaPara;
    return structuredClone(v);
  }
  mensagemPublica(publicId) {
    const id = this.porPublico.get(publicId);
    if (id == null) throw naoEncontrado("Mensagem não encontrada");
    return this.mensagens.get(id);
  }
  mensagemMudou(m, evento = "message:updated") {
    const c = this.conversa(m.conversationId);
    m.updatedAt = agora();
    this.anotar("m", m.id, c.membros.keys());
    if (!evento) return;
    for (const u of c.membros.keys()) this.emitirPara(u, evento, this.vistaDaMensagem(m));
  }
  // Sending, as the channel's "message:send" and REST both do it. Returns the stored message.
  enviar(userId, p, exceto = null) {
    if (!p || typeof p !== "object") throw invalido("Mensagem inválida");
    const c = this.conversaDoMembro(p.conversationId, userId);
    if (typeof p.clientMessageId !== "string" || !p.clientMessageId) throw invalido("clientMessageId é obrigatório");
    const ja = c.ids.map((i) => this.mensagens.get(i))
      .find((m) => m.senderId === userId && m.clientMessageId === p.clientMessageId);
    if (ja) return ja; // a resend of the same message answers the copy already stored
    const role = c.membros.get(userId);
    const admin = role === "ADMIN" || role === "OWNER";
    if (c.options.onlyAdminsPost && !admin) throw erro(403, "NOT_ADMIN", "Só administradores publicam aqui");
    if (c.type === "DIRECT" && this.config.bloqueados.includes(c.peerDe.get(userId))) {
      throw erro(403, "BLOCKED", "Não dá para mandar mensagem para esta pessoa");
    }
    if (c.options.slowModeSeconds && !admin) {
      const minha = [...c.ids].reverse().map((i) => this.mensagens.get(i)).find((m) => m.senderId === userId);
      const falta = minha ? Date.parse(minha.createdAt) + c.options.slowModeSeconds * 1000 - Date.now() : 0;
      if (falta > 0) {
        throw erro(429, "RATE_LIMITED", "Modo lento", { reason: "SLOW_MODE", retryIn: Math.ceil(falta / 1000) });
      }
    }
    const type = typeof p.type === "string" ? p.type : "TEXT";
    const attachments = [];
    for (const aid of Array.isArray(p.attachmentIds) ? p.attachmentIds : []) {
      const a = this.anexos.get(aid);
      if (!a) throw invalido("Anexo desconhecido", { attachmentId: aid });
      attachments.push(structuredClone(a));
    }
    if (type === "TEXT" && (typeof p.content !== "string" || !p.content.trim())) throw invalido("Mensagem vazia");
    if (typeof p.content === "string" && p.content.length > 8000) throw invalido("Mensagem longa demais");
    const meta = p.buttonReply ? { buttonReply: p.buttonReply } : undefined;
    const sticker = type === "STICKER" ? this.figurinha(p.content) : undefined;
    const m = this.gravarMensagem({
      conversationId: c.id, senderId: userId, clientMessageId: p.clientMessageId, type, content: p.content ?? null,
      replyToMessageId: p.replyToMessageId ?? null, attachments, meta, silent: p.silent || undefined,
      spoiler: p.spoiler || undefined, viewOnce: p.viewOnce, expiresInSeconds: p.expiresInSeconds, sticker,
    });
    for (const u of c.membros.keys()) this.emitirPara(u, "message:new", this.vistaDaMensagem(m), exceto);
    this.conversaMudou(c);
    return m;
  }

  // A sticker message's content is the JSON text of {packId, stickerId}; the message carries the catalogue record.
  figurinha(conteudo) {
    let ref;
    try {
      ref = JSON.parse(conteudo);
    } catch {
      ref = null;
    }
    const pacote = pacotesDeFigurinhas.find((p) => p.id === ref?.packId);
    const i = pacote ? pacote.emojis.findIndex((_, n) => `${pacote.id}-${n}` === ref.stickerId) : -1;
    if (i < 0) throw invalido("Figurinha desconhecida");
    return {
      packId: pacote.id, stickerId: ref.stickerId, url: `${this.config.origem()}/midia/figurinha-${ref.stickerId}`,
      emoji: pacote.emojis[i], animated: false,
    };
  }

  // ---- sync ----
  // Where the change log goes on after `seq`: the log is in ascending order, so a page of a long backlog costs
  // what it holds, not what came before it.
  primeiraDepois(seq) {
    let de = 0, ate = this.registro.length;
    while (de < ate) {
      const meio = (de + ate) >> 1;
      if (this.registro[meio].seq > seq) ate = meio;
      else de = meio + 1;
    }
    return de;
  }
  // One page of changes after `cursor` for a user: the latest state of each changed item.
  pagina(userId, cursor, limite) {
    let desde = 0;
    if (cursor != null && cursor !== "") {
      const n = /^s(\d+)$/.exec(cursor);
      if (!n || Number(n[1]) > this.seq) throw invalido("Cursor inválido");
      desde = Number(n[1]);
    }
    const limit = Math.min(Math.max(Number.parseInt(limite ?? "500", 10) || 500, 1), 500);
    const conversas = new Set(), mensagens = new Set(), removidas = new Set();
    let ultimo = desde, i = this.primeiraDepois(desde);
    for (; i < this.registro.length; i++) {
      const e = this.registro[i];
      if (!e.usuarios.includes(userId)) { ultimo = e.seq; continue; }
      if (conversas.size + mensagens.size + removidas.size >= limit) break;
      if (e.tipo === "c") conversas.add(e.id);
      else if (e.tipo === "m") mensagens.add(e.id);
      else removidas.add(e.id);
      ultimo = e.seq;
    }
    // The walk stops early only at an entry of this user's that did not fit.
    const hasMore = i < this.registro.length;
    return {
      conversations: [...conversas].map((id) => this.vistaDaConversa(this.conversa(id), userId)),
      messages: [...mensagens].map((id) => this.mensagens.get(id))
        .filter((m) => !m.ocultaPara.has(userId)).map((m) => this.vistaDaMensagem(m)),
      removedConversationIds: [...removidas],
      cursor: "s" + (hasMore ? ultimo : Math.max(ultimo, this.seq)),
      hasMore,
    };
  }

  // ---- media ----
  presign(userId, corpo) {
    if (!["attachment", "thumbnail"].includes(corpo.purpose)) throw invalido("purpose inválido");
    if (typeof corpo.mimeType !== "string" || !corpo.mimeType) throw invalido("mimeType é obrigatório");
    const uploadId = "upl-" + randomUUID();
    this.uploads.set(uploadId, { userId, ...corpo, bytes: null });
    return {
      uploadUrl: `${this.config.origem()}/envio/${uploadId}`, method: "PUT",
      headers: { "Content-Type": corpo.mimeType }, uploadId,
    };
  }
  completar(userId, corpo) {
    const u = this.uploads.get(corpo.uploadId);
    if (!u || u.userId !== userId) throw naoEncontrado("Envio não encontrado");
    if (!u.bytes) throw invalido("O arquivo ainda não foi enviado", { uploadId: corpo.uploadId });
    let mini = null;
    if (corpo.thumbnailUploadId) {
      const t = this.uploads.get(corpo.thumbnailUploadId);
      if (t?.bytes) {
        mini = randomUUID(); // media ids are hex digits and dashes
        this.midias.set(mini, { mime: t.mimeType, bytes: t.bytes });
      }
    }
    const id = randomUUID();
    this.midias.set(id, { mime: u.mimeType, bytes: u.bytes });
    this.anexos.set(id, this.anexoDaMidia(id, u.type ?? "DOCUMENT", u.fileName ?? "arquivo", u.mimeType, mini, corpo));
    return { attachmentId: id };
  }

  // ---- history ----
  publicarHistorico(s, pacote) {
    const id = "hst-" + randomUUID().slice(0, 8);
    this.midias.set("historico-" + id, { mime: "application/octet-stream", bytes: pacote });
    this.transferencias.set(id, {
      id, userId: s.userId, downloadUrl: `${this.config.origem()}/midia/historico-${id}`, concluida: false,
    });
    this.emitirPara(s.userId, "history:ready", {});
    return this.transferencias.get(id);
  }
}
