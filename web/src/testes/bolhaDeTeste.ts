// The props of one bubble for the page's tests: a text from Ana in a group, nothing allowed, every action a no-op.
import type { PropsDaBolha } from "../bolhas/bolha";

const nada = () => {};

export function propsDaBolha(mensagem: Record<string, any> = {}, extra: Partial<PropsDaBolha> = {}): PropsDaBolha {
  return {
    mensagem: { key: "k", id: 10, publicId: "p10", type: "TEXT", senderId: "u-ana", senderName: "Ana", content: "oi", createdAt: "2026-01-01T10:00:00Z", ...mensagem } as any,
    eu: "u-eu",
    grupo: true,
    inicio: true,
    status: null,
    podeEditar: false,
    podeApagarTodos: false,
    destaque: false,
    mencoes: [],
    canal: false,
    reacoes: null,
    locais: {},
    aoAgir: nada,
    aoReagir: nada,
    irPara: nada,
    abrirMidia: nada,
    aoBotao: nada,
    ...extra,
  };
}
