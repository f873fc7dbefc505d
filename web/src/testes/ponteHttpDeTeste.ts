// A stand-in for the shell's HTTP fetch bridge, speaking the protocol of servico/PONTE_HTTP.md over Node's fetch,
// so that the page's side of the protocol can be exercised against the local service. It records every message.
const ESCOPO = [/^https:\/\//, /^http:\/\/localhost:\d+\//, /^http:\/\/127\.0\.0\.1:\d+\//];

interface Pedido {
  metodo: string;
  url: string;
  cabecalhos: [string, string][];
  corpo: Uint8Array | null;
  controle: AbortController;
  resposta?: Promise<Response>; // a read may arrive before the send is answered
}

export const mensagens: any[] = [];
const pedidos = new Map<number, Pedido>();
const leitores = new Map<number, ReadableStreamDefaultReader<Uint8Array> | undefined>();
let ultimo = 0;

async function tratar(m: any): Promise<unknown> {
  const p = pedidos.get(m.id);
  switch (m.op) {
    case "iniciar": {
      if (!ESCOPO.some((re) => re.test(m.url))) throw new Error("URL fora do escopo");
      const corpo = m.corpo === null ? null : Uint8Array.from(Buffer.from(m.corpo, "base64"));
      pedidos.set(++ultimo, { metodo: m.metodo, url: m.url, cabecalhos: m.cabecalhos, corpo, controle: new AbortController() });
      return { id: ultimo };
    }
    case "enviar": {
      if (!p) throw new Error("pedido desconhecido");
      p.resposta = fetch(p.url, {
        method: p.metodo, headers: p.cabecalhos, body: (p.corpo ?? undefined) as BodyInit | undefined,
        signal: p.controle.signal,
      });
      const r = await p.resposta;
      return { status: r.status, cabecalhos: [...r.headers], url: r.url };
    }
    case "ler": {
      if (!p?.resposta) throw new Error("pedido desconhecido");
      const r = await p.resposta;
      leitores.set(m.id, leitores.get(m.id) ?? r.body?.getReader());
      const leitor = leitores.get(m.id);
      const parte = leitor ? await leitor.read() : { done: true, value: undefined };
      if (parte.done) pedidos.delete(m.id), leitores.delete(m.id);
      return { pedaco: parte.value?.length ? Buffer.from(parte.value).toString("base64") : null, fim: parte.done };
    }
    case "cancelar":
    case "cancelar_corpo":
      p?.controle.abort();
      pedidos.delete(m.id);
      leitores.delete(m.id);
      return null;
    case "renovar": // Node's fetch keeps no connection that this stand-in could close
      return null;
    default:
      throw new Error("operação desconhecida");
  }
}

const webkit = ((globalThis as any).webkit ??= { messageHandlers: {} });
webkit.messageHandlers.quorla_http = {
  postMessage(texto: string) {
    if (typeof texto !== "string") return Promise.reject(new Error("a mensagem deve ser um texto"));
    const m = JSON.parse(texto);
    mensagens.push(m);
    return tratar(m);
  },
};
