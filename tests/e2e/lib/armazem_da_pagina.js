// A large account written into the signed-in application's store through its own commands: many conversations
// (each with a last message) and one long conversation, in the shapes the service sends. The page shows them
// after it reloads. Server ids start far above the local service's seed, so nothing collides.
export const PRIMEIRO_ID = 1_000_000;

const instante = (n) => new Date(Date.UTC(2026, 10, 1) + n * 60_000).toISOString(); // one minute per step

export function mensagem(id, conversa, remetente, conteudo) {
  return {
    id,
    publicId: `P${id}`,
    clientMessageId: `cm-${id}`,
    conversationId: conversa,
    senderId: remetente,
    sender: { id: remetente, name: remetente === "usr-ana" ? "Ana Souza" : "Você Demo", avatarUrl: null },
    type: "TEXT",
    content: conteudo,
    createdAt: instante(id - PRIMEIRO_ID),
    updatedAt: instante(id - PRIMEIRO_ID),
    attachments: [],
    reactions: [],
  };
}

export const textoDaLonga = (n) => `Mensagem ${n} da conversa longa`;

// `conversas` direct conversations "Contato N" (each with one message), then "Conversa longa", the newest, with
// `mensagens` messages: its n-th (from 1) has the server id PRIMEIRO_ID + conversas + n and reads textoDaLonga(n).
export async function semear(app, { conversas = 0, mensagens = 0, eu = "usr-demo" }) {
  const chamar = async (nome, args) => {
    const r = await app.chamar(nome, args);
    if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
    return r.ok;
  };
  const lista = [];
  for (let i = 0; i < conversas; i++) {
    const id = `cnv-sint-${i}`;
    const ultima = mensagem(PRIMEIRO_ID + 1 + i, id, i % 2 ? eu : "usr-ana", `Última mensagem do contato ${i}`);
    lista.push({
      id,
      type: "DIRECT",
      title: `Contato ${i}`,
      peerId: "usr-ana",
      createdAt: instante(0),
      updatedAt: ultima.createdAt,
      unreadCount: i % 5 === 0 ? 2 : 0,
      members: [{ userId: eu, role: "MEMBER" }, { userId: "usr-ana", role: "MEMBER" }],
      lastMessage: ultima,
    });
  }
  if (mensagens > 0) {
    lista.unshift({
      id: "cnv-longa",
      type: "DIRECT",
      title: "Conversa longa",
      peerId: "usr-ana",
      createdAt: instante(0),
      updatedAt: instante(conversas + mensagens),
      members: [{ userId: eu, role: "MEMBER" }, { userId: "usr-ana", role: "MEMBER" }],
    });
  }
  for (let i = 0; i < lista.length; i += 500) await chamar("gravar_conversas", { lista: lista.slice(i, i + 500) });
  for (let n = 1; n <= mensagens; n += 1000) {
    const lote = [];
    for (let k = n; k < n + 1000 && k <= mensagens; k++) {
      // Two senders taking turns every few messages, so that bubbles group as in a real conversation.
      lote.push(mensagem(PRIMEIRO_ID + conversas + k, "cnv-longa", Math.floor(k / 3) % 2 ? eu : "usr-ana", textoDaLonga(k)));
    }
    await chamar("ingerir", { msgs: lote, eu, aberta: null, fonte: "sync" });
  }
}
