// An in-memory stand-in for the native commands that the page's flows call, installed at the command bridge so
// that the page's own `nativo` wrappers run unchanged. It records every call. Its store is deliberately simple
// (messages by key, conversations by id, state entries): enough for the page's logic, not a copy of the native
// store, which is tested natively.
import { randomBytes } from "node:crypto";
import { chaveDaMensagem as chaveDe } from "./apoio";

interface Conta {
  conversas: Map<string, any>;
  mensagens: Map<string, any>;
  estado: Map<string, string>;
}

export const nativoFalso = {
  chamadas: [] as [string, any][],
  cofre: new Map<string, string>(),
  contas: new Map<string, Conta>(),
  aberta: null as string | null,
  chaves: [] as string[], // every history key made, in order
  selos: [] as number[],
  historico: { mensagens: 0, conversas: 0 } as { mensagens: number; conversas: number } | string,
  falhar: new Map<string, string>(), // command -> failure text
  aparelho: { deviceId: "aparelho-de-teste", deviceName: "Computador de teste", sistema: "linux" },
};

export function reiniciarNativo(): void {
  nativoFalso.chamadas.length = 0;
  nativoFalso.cofre.clear();
  nativoFalso.contas.clear();
  nativoFalso.aberta = null;
  nativoFalso.chaves.length = 0;
  nativoFalso.selos.length = 0;
  nativoFalso.historico = { mensagens: 0, conversas: 0 };
  nativoFalso.falhar.clear();
}

export const nomesChamados = () => nativoFalso.chamadas.map(([n]) => n);
export const contaAberta = (): Conta => {
  const c = nativoFalso.aberta && nativoFalso.contas.get(nativoFalso.aberta);
  if (!c) throw "Banco local ainda não foi aberto";
  return c;
};

const ordenados = (xs: Iterable<string>) => [...new Set(xs)].sort();

function ingerir({ msgs, eu, aberta, fonte }: any) {
  const conta = contaAberta();
  const conversas: string[] = [];
  const faltando: string[] = [];
  const entregar = new Map<string, number>();
  const novas: any[] = [];
  for (const m of msgs) {
    const chave = chaveDe(m);
    const nova = !conta.mensagens.has(chave);
    conta.mensagens.set(chave, { ...m, key: chave, localStatus: null });
    const id = String(m.conversationId);
    conversas.push(id);
    const c = conta.conversas.get(id);
    if (!c) faltando.push(id);
    const deOutro = m.senderId !== eu && !m.deletedAt && m.type !== "SYSTEM";
    if (nova && deOutro && fonte !== "page") {
      if (c && id !== aberta) c.unreadCount = (c.unreadCount ?? 0) + 1;
      entregar.set(id, Math.max(entregar.get(id) ?? 0, m.id));
      if (fonte === "socket" && !c?.isMuted) novas.push(m);
    }
  }
  return {
    conversas: ordenados(conversas),
    entregar: [...entregar].sort(([a], [b]) => (a < b ? -1 : 1)),
    faltando: ordenados(faltando),
    novas,
  };
}

function tratar(comando: string, a: any): unknown {
  const falha = nativoFalso.falhar.get(comando);
  if (falha !== undefined) throw falha;
  switch (comando) {
    case "aparelho":
      return { ...nativoFalso.aparelho };
    case "cofre_ler":
      return nativoFalso.cofre.get(a.nome) ?? null;
    case "cofre_gravar":
      nativoFalso.cofre.set(a.nome, a.valor);
      return null;
    case "cofre_apagar":
      nativoFalso.cofre.delete(a.nome);
      return null;
    case "nova_chave_historico": {
      const chave = randomBytes(32).toString("base64url");
      nativoFalso.chaves.push(chave);
      return chave;
    }
    case "importar_historico":
      if (typeof nativoFalso.historico === "string") throw nativoFalso.historico;
      return nativoFalso.historico;
    case "selo":
      nativoFalso.selos.push(a.total);
      return null;
    case "midia_faxina":
      return 0;
    case "banco_abrir":
      if (!nativoFalso.contas.has(a.usuario)) {
        nativoFalso.contas.set(a.usuario, { conversas: new Map(), mensagens: new Map(), estado: new Map() });
      }
      nativoFalso.aberta = a.usuario;
      return null;
    case "banco_apagar":
      nativoFalso.aberta = null;
      nativoFalso.contas.delete(a.usuario);
      return null;
    case "estado_ler":
      return contaAberta().estado.get(a.chave) ?? null;
    case "estado_gravar":
      if (a.valor == null) contaAberta().estado.delete(a.chave);
      else contaAberta().estado.set(a.chave, a.valor);
      return null;
    case "gravar_conversas": {
      const conta = contaAberta();
      for (const c of a.lista) {
        const { lastMessage: _ultima, ...resto } = c;
        conta.conversas.set(c.id, { ...conta.conversas.get(c.id), ...resto });
      }
      return null;
    }
    case "conversas": {
      const todas = [...contaAberta().conversas.values()];
      if (a.limite == null && a.apos == null) return todas;
      // A window, in the store's total order: pinned first, then activity and id, highest first.
      const chave = (c: any) => [c.isPinned ? 1 : 0, String(c.lastActivityAt ?? ""), String(c.id)] as const;
      const antes = (x: readonly [number, string, string], y: readonly [number, string, string]) =>
        x[0] !== y[0] ? x[0] > y[0] : x[1] !== y[1] ? x[1] > y[1] : x[2] > y[2];
      const p = a.apos ? ([a.apos.isPinned ? 1 : 0, a.apos.lastActivityAt, a.apos.id] as const) : null;
      const ordem = todas.sort((x, y) => (antes(chave(x), chave(y)) ? -1 : antes(chave(y), chave(x)) ? 1 : 0));
      const depois = p ? ordem.filter((c) => antes(p, chave(c))) : ordem;
      return a.limite == null ? depois : depois.slice(0, Math.max(0, a.limite));
    }
    case "conversa":
      return contaAberta().conversas.get(a.id) ?? null;
    case "ingerir":
      return ingerir(a);
    case "pendentes": // the outbox: local messages without a server id, oldest first
      return [...contaAberta().mensagens.values()]
        .filter((m) => m.id == null && m.localStatus)
        .sort((x, y) => String(x.createdAt).localeCompare(String(y.createdAt)));
    case "total_nao_lidas":
      return [...contaAberta().conversas.values()].reduce((t, c) => t + (c.unreadCount ?? 0), 0);
    case "marcar_saida":
      for (const id of a.ids) {
        const c = contaAberta().conversas.get(id);
        if (c) c.leftAt = a.quando;
      }
      return null;
    case "ajustar_conversa": {
      const c = contaAberta().conversas.get(a.id);
      if (c) Object.assign(c, a.patch);
      return null;
    }
    case "minha_leitura": {
      const c = contaAberta().conversas.get(a.conversa);
      if (c) {
        c.lastReadMessageId = Math.max(c.lastReadMessageId ?? 0, a.ate);
        c.unreadCount = 0;
      }
      return null;
    }
    case "apagada":
    case "limpar_ate":
      contaAberta();
      return null;
    case "reacoes": {
      for (const m of contaAberta().mensagens.values()) {
        if (m.id === a.id) {
          m.reactions = a.reacoes;
          return m.conversationId;
        }
      }
      return null;
    }
    default:
      throw `comando ${comando} não encontrado`;
  }
}

const webkit = ((globalThis as any).webkit ??= { messageHandlers: {} });
webkit.messageHandlers.quorla = {
  async postMessage(mensagem: string) {
    const quebra = mensagem.indexOf("\n");
    const comando = mensagem.slice(0, quebra);
    const args = JSON.parse(mensagem.slice(quebra + 1));
    nativoFalso.chamadas.push([comando, args]);
    await Promise.resolve(); // answers arrive later, as the bridge's do
    return JSON.stringify(tratar(comando, args) ?? null);
  },
};
