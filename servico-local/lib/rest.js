// The REST API under /v1. Each handler returns the answer's JSON (undefined for 204) or throws ErroDoServico.
import { Rotas } from "./http.js";
import { ErroDoServico, invalido, naoEncontrado } from "./dados.js";
import { pacotesDeFigurinhas, idiomas } from "./semente.js";

const proibido = (m) => new ErroDoServico(403, "FORBIDDEN", m);
const texto = (v) => typeof v === "string";

export function rotasRest(d) {
  const r = new Rotas();
  const eu = (ctx) => ctx.sessao().userId;

  // ---- authentication (anonymous) ----
  r.add("POST /v1/auth/qr/start", (ctx) => d.iniciarPareamento(ctx.corpo.device));
  r.add("POST /v1/auth/qr/poll", (ctx) => d.consultarPareamento(ctx.corpo));
  r.add("POST /v1/auth/refresh", (ctx) => d.renovar(ctx.corpo));
  r.add("POST /v1/auth/logout", (ctx) => {
    d.revogar(ctx.sessao(), { anunciar: false });
  });

  // ---- users ----
  r.add("GET /v1/me", (ctx) => d.usuario(eu(ctx)));
  r.add("GET /v1/users/search", (ctx) => {
    const q = (ctx.query.get("q") ?? "").trim().toLowerCase();
    const limite = Math.min(Number(ctx.query.get("limit")) || 20, 50);
    if (!q) return { users: [] };
    const users = [...d.usuarios.values()]
      .filter((u) => u.id !== eu(ctx) && (u.name.toLowerCase().includes(q) || u.username.toLowerCase().includes(q)))
      .slice(0, limite)
      .map((u) => d.resumoDoUsuario(u.id));
    return { users };
  });
  r.add("GET /v1/users/:id", (ctx) => {
    eu(ctx);
    const u = d.usuario(ctx.params.id);
    return {
      id: u.id, name: u.name, username: u.username, avatarUrl: u.avatarUrl, bio: u.bio ?? "",
      lastSeenAt: u.lastSeenAt ?? null, business: u.business ?? null, businessVerified: !!u.businessVerified,
    };
  });

  // ---- sync and conversations ----
  r.add("GET /v1/sync", (ctx) => d.pagina(eu(ctx), ctx.query.get("cursor"), ctx.query.get("limit")));
  r.add("GET /v1/conversations/:id", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    return d.vistaDaConversa(c, eu(ctx));
  });
  r.add("POST /v1/conversations", (ctx) => {
    if (ctx.corpo.type !== "DIRECT" || !texto(ctx.corpo.userId)) throw invalido("Só conversas diretas com userId");
    if (ctx.corpo.userId === eu(ctx)) throw invalido("Conversa consigo mesmo");
    return d.vistaDaConversa(d.direta(eu(ctx), ctx.corpo.userId), eu(ctx));
  });
  r.add("PATCH /v1/conversations/:id/settings", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    const e = d.estadoDe(c, eu(ctx));
    for (const k of ["isMuted", "isPinned", "isArchived", "markedUnread"]) {
      if (k in ctx.corpo) {
        if (typeof ctx.corpo[k] !== "boolean") throw invalido(`${k} deve ser booleano`);
        e[k] = ctx.corpo[k];
      }
    }
    d.conversaMudou(c, "conversation:updated", [eu(ctx)]);
    return d.vistaDaConversa(c, eu(ctx));
  });
  r.add("POST /v1/conversations/:id/read", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    if (!Number.isInteger(ctx.corpo.lastReadMessageId)) throw invalido("lastReadMessageId inválido");
    d.ler(c, eu(ctx), ctx.corpo.lastReadMessageId);
  });
  r.add("GET /v1/conversations/:id/messages", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    const limite = Math.min(Math.max(Number(ctx.query.get("limit")) || 60, 1), 200);
    const todas = d.visiveisPara(c, eu(ctx));
    let fim = todas.length, inicio;
    const antes = ctx.query.get("beforeId"), perto = ctx.query.get("around");
    if (antes) {
      fim = todas.findIndex((m) => m.id >= Number(antes));
      if (fim < 0) fim = todas.length;
      inicio = Math.max(0, fim - limite);
    } else if (perto) {
      let i = todas.findIndex((m) => m.id >= Number(perto));
      if (i < 0) i = todas.length - 1;
      inicio = Math.max(0, i - Math.floor(limite / 2));
      fim = Math.min(todas.length, inicio + limite);
    } else inicio = Math.max(0, fim - limite);
    return { messages: todas.slice(inicio, fim).map((m) => d.vistaDaMensagem(m)), hasMore: inicio > 0 };
  });
  r.add("PATCH /v1/conversations/:id/options", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    const role = c.membros.get(eu(ctx));
    if (c.type !== "DIRECT" && role !== "ADMIN" && role !== "OWNER") {
      throw new ErroDoServico(403, "NOT_ADMIN", "Só administradores mudam isto");
    }
    for (const k of ["messageTtlSeconds", "slowModeSeconds"]) {
      if (k in ctx.corpo) {
        const v = ctx.corpo[k];
        if (v !== null && !(Number.isInteger(v) && v > 0)) throw invalido(`${k} inválido`);
        c.options[k] = v;
      }
    }
    d.conversaMudou(c);
    return d.vistaDaConversa(c, eu(ctx));
  });
  r.add("PUT /v1/conversations/:id/draft", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    const t = ctx.corpo.text;
    if (t != null && !texto(t)) throw invalido("text inválido");
    const draft = t ? { text: t, replyToMessageId: ctx.corpo.replyToMessageId ?? null, updatedAt: new Date().toISOString() } : null;
    d.estadoDe(c, eu(ctx)).draft = draft;
    d.emitirPara(eu(ctx), "draft:updated", { conversationId: c.id, draft }, ctx.socketDoPedido);
  });
  r.add("POST /v1/channels/:id/views", (ctx) => {
    const c = d.conversaDoMembro(ctx.params.id, eu(ctx));
    const ids = ctx.corpo.messageIds;
    if (!Array.isArray(ids) || ids.length > 100) throw invalido("messageIds inválido");
    const views = [];
    for (const id of ids) {
      const m = d.mensagens.get(id);
      if (!m || m.conversationId !== c.id) continue;
      const vistos = d.vistas.get(id) ?? new Set();
      vistos.add(eu(ctx));
      d.vistas.set(id, vistos);
      m.views = vistos.size;
      views.push({ messageId: id, count: m.views });
    }
    return { views };
  });
  r.add("POST /v1/conversations/:id/messages", (ctx) => {
    const m = d.enviar(eu(ctx), { ...ctx.corpo, conversationId: ctx.params.id });
    return { message: d.vistaDaMensagem(m) };
  });

  // ---- messages ----
  const propria = (ctx) => {
    const m = d.mensagemPublica(ctx.params.publicId);
    d.conversaDoMembro(m.conversationId, eu(ctx));
    return m;
  };
  r.add("PATCH /v1/messages/:publicId", (ctx) => {
    const m = propria(ctx);
    if (m.senderId !== eu(ctx)) throw proibido("Só quem mandou pode editar");
    if (m.deletedAt) throw invalido("Mensagem apagada");
    if (!texto(ctx.corpo.content) || !ctx.corpo.content.trim()) throw invalido("content inválido");
    m.content = ctx.corpo.content;
    m.editedAt = new Date().toISOString();
    d.mensagemMudou(m);
    return d.vistaDaMensagem(m);
  });
  r.add("DELETE /v1/messages/:publicId", (ctx) => {
    const m = propria(ctx);
    const scope = ctx.query.get("scope") ?? "everyone";
    if (scope === "me") {
      m.ocultaPara.add(eu(ctx));
      d.emitirPara(eu(ctx), "message:deleted", { conversationId: m.conversationId, messageId: m.id, scope: "me" });
      return;
    }
    if (scope !== "everyone") throw invalido("scope inválido");
    const c = d.conversa(m.conversationId);
    const role = c.membros.get(eu(ctx));
    if (m.senderId !== eu(ctx) && role !== "ADMIN" && role !== "OWNER") throw proibido("Não dá para apagar esta mensagem");
    m.deletedAt = new Date().toISOString();
    m.content = null;
    m.attachments = [];
    m.reactions = [];
    d.mensagemMudou(m, null);
    for (const u of c.membros.keys()) {
      d.emitirPara(u, "message:deleted", { conversationId: c.id, messageId: m.id, scope: "everyone" });
    }
  });
  const reagir = (ctx, reacao, ligar) => {
    const m = propria(ctx);
    const c = d.conversa(m.conversationId);
    if (c.reactions === false) throw invalido("Reações desligadas", { reason: "REACTIONS_OFF" });
    let entrada = m.reactions.find((r) => r.reaction === reacao);
    if (ligar) {
      if (!texto(reacao) || !reacao) throw invalido("reaction inválida");
      const minhas = m.reactions.filter((r) => r.userIds.includes(eu(ctx))).length;
      if (!entrada?.userIds.includes(eu(ctx)) && minhas >= 3) {
        throw invalido("Reações demais", { reason: "TOO_MANY_REACTIONS" });
      }
      if (!entrada) m.reactions.push((entrada = { reaction: reacao, count: 0, userIds: [] }));
      if (!entrada.userIds.includes(eu(ctx))) entrada.userIds.push(eu(ctx));
    } else if (entrada) {
      entrada.userIds = entrada.userIds.filter((u) => u !== eu(ctx));
    }
    for (const e of m.reactions) e.count = e.userIds.length;
    m.reactions = m.reactions.filter((e) => e.count > 0);
    for (const u of c.membros.keys()) {
      d.emitirPara(u, ligar ? "reaction:added" : "reaction:removed", { messageId: m.id, reactions: m.reactions });
    }
    return d.vistaDaMensagem(m);
  };
  r.add("POST /v1/messages/:publicId/reactions", (ctx) => reagir(ctx, ctx.corpo.reaction, true));
  r.add("DELETE /v1/messages/:publicId/reactions/:reaction", (ctx) => reagir(ctx, ctx.params.reaction, false));
  r.add("POST /v1/messages/:publicId/open", (ctx) => {
    const m = propria(ctx);
    if (!m.viewOnce) throw invalido("Não é de visualização única");
    if (m.senderId !== eu(ctx) && !m.viewOnceOpenedBy.includes(eu(ctx))) {
      m.viewOnceOpenedBy.push(eu(ctx));
      m.updatedAt = new Date().toISOString();
      d.anotar("m", m.id, [eu(ctx)]);
      return { message: d.vistaDaMensagem({ ...m, attachments: [] }), attachments: structuredClone(m.attachments) };
    }
    throw new ErroDoServico(410, "ALREADY_OPENED", "Já foi aberta", { reason: "ALREADY_OPENED" });
  });

  // ---- media ----
  r.add("POST /v1/media/presign", (ctx) => d.presign(eu(ctx), ctx.corpo));
  r.add("POST /v1/media/complete", (ctx) => d.completar(eu(ctx), ctx.corpo));
  r.add("GET /v1/stickers", (ctx) => {
    eu(ctx);
    const o = d.config.origem();
    return {
      packs: pacotesDeFigurinhas.map(({ emojis, ...p }) => ({
        ...p, coverUrl: `${o}/midia/figurinha-${p.id}-0`,
        stickers: emojis.map((emoji, i) => ({
          packId: p.id, stickerId: `${p.id}-${i}`, url: `${o}/midia/figurinha-${p.id}-${i}`, emoji, animated: false,
        })),
      })),
    };
  });

  // ---- privacy, translation, folders, search ----
  const CAMPOS = ["photo", "groupAdd", "calls"];
  r.add("GET /v1/me/privacy", (ctx) => {
    const p = d.privacidade.get(eu(ctx)) ?? {};
    const rules = {};
    for (const f of CAMPOS) {
      const regra = p[f] ?? { mode: "EVERYONE", allowUserIds: [], denyUserIds: [] };
      rules[f] = {
        mode: regra.mode,
        allow: regra.allowUserIds.map((id) => d.resumoDoUsuario(id)).filter(Boolean),
        deny: regra.denyUserIds.map((id) => d.resumoDoUsuario(id)).filter(Boolean),
      };
    }
    return { available: true, rules };
  });
  r.add("PUT /v1/me/privacy/:field", (ctx) => {
    if (!CAMPOS.includes(ctx.params.field)) throw naoEncontrado("Regra não encontrada");
    const { mode, allowUserIds = [], denyUserIds = [] } = ctx.corpo;
    if (!["EVERYONE", "CONTACTS", "NOBODY"].includes(mode)) throw invalido("mode inválido");
    if (!Array.isArray(allowUserIds) || !Array.isArray(denyUserIds)) throw invalido("listas inválidas");
    const p = d.privacidade.get(eu(ctx)) ?? {};
    p[ctx.params.field] = { mode, allowUserIds, denyUserIds };
    d.privacidade.set(eu(ctx), p);
    // The answer is the rule as stored, with its people.
    return {
      mode,
      allow: allowUserIds.map((id) => d.resumoDoUsuario(id)).filter(Boolean),
      deny: denyUserIds.map((id) => d.resumoDoUsuario(id)).filter(Boolean),
    };
  });
  r.add("GET /v1/translate/languages", (ctx) => (eu(ctx), { enabled: true, languages: idiomas }));
  r.add("POST /v1/translate", (ctx) => {
    eu(ctx);
    if (!texto(ctx.corpo.text) || !texto(ctx.corpo.to)) throw invalido("text e to são obrigatórios");
    if (!idiomas.some((i) => i.code === ctx.corpo.to)) {
      throw new ErroDoServico(400, "FEATURE_UNAVAILABLE", "Idioma indisponível");
    }
    if (++d.traducoesHoje > d.config.traducoesPorDia) {
      throw new ErroDoServico(429, "RATE_LIMITED", "Limite diário", { reason: "DAILY_LIMIT" });
    }
    return { text: `[${ctx.corpo.to}] ${ctx.corpo.text}`, from: "pt", to: ctx.corpo.to };
  });
  r.add("GET /v1/folders", (ctx) => (eu(ctx), { enabled: true, folders: d.pastas }));
  r.add("GET /v1/search", (ctx) => {
    const q = (ctx.query.get("q") ?? "").toLowerCase();
    const limite = Math.min(Number(ctx.query.get("limit")) || 20, 50);
    const achadas = [];
    for (const c of d.conversas.values()) {
      if (!c.membros.has(eu(ctx)) || !q) continue;
      for (const m of d.visiveisPara(c, eu(ctx))) {
        if ((m.content ?? "").toLowerCase().includes(q)) achadas.push(d.vistaDaMensagem(m));
      }
    }
    return { messages: achadas.slice(0, limite) };
  });

  // ---- phone history ----
  r.add("GET /v1/history", (ctx) => ({
    transfers: [...d.transferencias.values()]
      .filter((t) => t.userId === eu(ctx) && !t.concluida)
      .map((t) => ({ id: t.id, downloadUrl: t.downloadUrl })),
  }));
  r.add("POST /v1/history/:id/done", (ctx) => {
    const t = d.transferencias.get(ctx.params.id);
    if (!t || t.userId !== eu(ctx)) throw naoEncontrado("Transferência não encontrada");
    t.concluida = true;
  });
  r.add("POST /v1/history/request", (ctx) => {
    d.pedidosDeHistorico.push({ sessionId: ctx.sessao().sessionId, em: new Date().toISOString() });
    d.aoPedirHistorico?.(ctx.sessao());
  });
  return r;
}
