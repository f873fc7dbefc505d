// Tests only: a small in-memory stand-in for the native commands the outbox, intake and composer reach: the
// store's local messages and ingestion by key, and a media cache whose uploads really go to the given URL (so the
// local service receives the bytes). Other commands fall through to the vault stand-in of testes/apoio.ts.
import { readFile, stat } from "node:fs/promises";
import { chaveDaMensagem as chaveDe } from "./apoio";

export interface MidiaEmMemoria {
  mime: string;
  bytes: Uint8Array;
  miniatura: Uint8Array | null;
}

export const nativoMem = {
  mensagens: new Map<string, any>(),
  midias: new Map<string, MidiaEmMemoria>(),
  chamadas: [] as { comando: string; args: any }[],
  // Lets a test make one command fail: return a text to fail with it, or nothing to go on.
  falhar: null as null | ((comando: string, args: any) => string | undefined),
  zerar() {
    this.mensagens.clear();
    this.midias.clear();
    this.chamadas = [];
    this.falhar = null;
  },
  de: (comando: string) => nativoMem.chamadas.filter((c) => c.comando === comando).map((c) => c.args),
};

const caminhoDe = (id: string, miniatura = false) => `/memoria/midia/${id}${miniatura ? ".mini.jpg" : ""}`;

async function tratar(comando: string, a: any): Promise<unknown> {
  const m = nativoMem;
  switch (comando) {
    case "inserir_local":
      m.mensagens.set(a.mensagem.key, structuredClone(a.mensagem));
      return null;
    case "status_local": {
      const x = m.mensagens.get(a.chave);
      if (x) x.localStatus = a.status;
      return null;
    }
    case "remover_local":
      m.mensagens.delete(a.chave);
      return null;
    case "pendentes":
      return [...m.mensagens.values()]
        .filter((x) => x.id == null && x.localStatus != null)
        .sort((x, y) => (x.createdAt < y.createdAt ? -1 : x.createdAt > y.createdAt ? 1 : x.key < y.key ? -1 : 1))
        .map((x) => structuredClone(x));
    case "ingerir": {
      const conversas = new Set<string>();
      for (const x of a.msgs) {
        const key = chaveDe(x);
        m.mensagens.set(key, { ...structuredClone(x), key, localStatus: null });
        conversas.add(x.conversationId);
      }
      return { conversas: [...conversas].sort(), entregar: [], faltando: [], novas: [] };
    }
    case "conversas":
      return [];
    case "total_nao_lidas":
      return 0;
    case "selo":
      return null;
    case "midia_preparar": {
      let info;
      try {
        info = await stat(a.origem);
      } catch {
        throw "Não deu para ler o arquivo escolhido.";
      }
      if (info.size > a.limite) throw "GRANDE";
      m.midias.set(a.id, { mime: a.mime, bytes: new Uint8Array(await readFile(a.origem)), miniatura: null });
      return info.size;
    }
    case "midia_locais":
    case "midia_baixar": {
      const r: Record<string, { arquivo: string | null; miniatura: string | null }> = {};
      for (const p of a.pedidos) {
        const x = m.midias.get(p.id);
        r[p.id] = { arquivo: x ? caminhoDe(p.id) : null, miniatura: x?.miniatura ? caminhoDe(p.id, true) : null };
      }
      return r;
    }
    case "midia_subir": {
      const x = m.midias.get(a.id);
      const corpo = a.miniatura ? x?.miniatura : x?.bytes;
      if (!corpo) throw "O arquivo não está mais neste computador.";
      const r = await fetch(a.url, { method: a.metodo || "PUT", headers: a.cabecalhos, body: corpo as BodyInit });
      if (r.status < 200 || r.status > 299) throw `O envio do arquivo falhou (${r.status}).`;
      return null;
    }
    case "midia_adotar": {
      const x = m.midias.get(a.de);
      if (!x) throw "Arquivo inválido";
      m.midias.delete(a.de);
      m.midias.set(a.para, x);
      return null;
    }
    case "midia_apagar":
      for (const id of a.ids) m.midias.delete(id);
      return null;
    default:
      return undefined;
  }
}

const anterior = (globalThis as any).webkit.messageHandlers.quorla;
(globalThis as any).webkit.messageHandlers.quorla = {
  async postMessage(mensagem: string) {
    const quebra = mensagem.indexOf("\n");
    const comando = mensagem.slice(0, quebra);
    const args = JSON.parse(mensagem.slice(quebra + 1));
    nativoMem.chamadas.push({ comando, args });
    const falha = nativoMem.falhar?.(comando, args);
    if (falha !== undefined) throw falha;
    const r = await tratar(comando, args);
    return r === undefined ? anterior.postMessage(mensagem) : JSON.stringify(r);
  },
};

// The one command with a raw body arrives as a POST to the ipc scheme.
const fetchOriginal = globalThis.fetch;
globalThis.fetch = (async (entrada: RequestInfo | URL, opcoes?: RequestInit) => {
  const url = String(entrada instanceof Request ? entrada.url : entrada);
  if (!url.startsWith("ipc://localhost/")) return fetchOriginal(entrada, opcoes);
  const comando = url.slice("ipc://localhost/".length);
  const cab = new Headers(opcoes?.headers);
  const bytes = new Uint8Array(await new Response(opcoes?.body as BodyInit).arrayBuffer());
  const args = { id: cab.get("x-id"), mime: cab.get("x-mime"), miniatura: cab.get("x-miniatura") === "1", tamanho: bytes.length };
  nativoMem.chamadas.push({ comando, args });
  const falha = nativoMem.falhar?.(comando, args);
  if (falha !== undefined) return new Response(falha, { status: 500 });
  if (comando !== "midia_receber") return new Response("comando desconhecido", { status: 404 });
  const id = args.id!;
  const x = nativoMem.midias.get(id);
  if (args.miniatura) {
    if (!x) return new Response("Arquivo inválido", { status: 500 });
    x.miniatura = bytes;
  } else {
    nativoMem.midias.set(id, { mime: args.mime!, bytes, miniatura: x?.miniatura ?? null });
  }
  return new Response(JSON.stringify(bytes.length), { status: 200 });
}) as typeof fetch;
