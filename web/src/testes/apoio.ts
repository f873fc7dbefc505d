// Helpers of the page's tests: the local service's control API, a stand-in for the native vault (the only native
// commands these tests reach), and the fingerprints under which the service's journal records tokens.
import { createHash } from "node:crypto";
import { origemDaApi } from "../servico/origem";

export async function controle<T = any>(metodo: string, caminho: string, corpo?: unknown): Promise<T> {
  const r = await fetch(`${origemDaApi}/_controle/${caminho}`, {
    method: metodo,
    headers: corpo === undefined ? {} : { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
  });
  const texto = await r.text();
  if (!r.ok) throw new Error(`controle ${caminho}: ${r.status} ${texto}`);
  return (texto ? JSON.parse(texto) : undefined) as T;
}

export interface PedidoRegistrado {
  metodo: string;
  caminho: string;
  query: Record<string, string>;
  cabecalhos: { accept: string | null; contentType: string | null; autorizacao: string | null };
  corpo: any;
  status?: number;
  cancelado: boolean;
}
export const pedidos = async () => (await controle<{ pedidos: PedidoRegistrado[] }>("GET", "pedidos")).pedidos;
export const limparPedidos = () => controle("DELETE", "pedidos");
export const regra = (r: Record<string, unknown>) => controle("POST", "regras", r);
export const soltarRegras = () => controle("DELETE", "regras");

export const impressao = (ficha: string) => createHash("sha256").update(ficha).digest("hex").slice(0, 16);

// The vault as the native commands cofre_ler/cofre_gravar/cofre_apagar answer it; `falharGravacao` makes writes
// fail with a text, as the native command does.
export const cofre = { entradas: new Map<string, string>(), falharGravacao: false };

function tratarCofre(comando: string, args: any) {
  switch (comando) {
    case "cofre_ler":
      return cofre.entradas.get(args.nome) ?? null;
    case "cofre_gravar":
      if (cofre.falharGravacao) throw new Error("O cofre não respondeu");
      cofre.entradas.set(args.nome, args.valor);
      return null;
    case "cofre_apagar":
      cofre.entradas.delete(args.nome);
      return null;
    default:
      throw new Error(`comando ${comando} indisponível nos testes`);
  }
}

// Like the real bridge, the stand-ins answer with the JSON text of the answer.
(globalThis as any).webkit = {
  messageHandlers: {
    quorla: {
      async postMessage(mensagem: string) {
        const quebra = mensagem.indexOf("\n");
        return JSON.stringify(tratarCofre(mensagem.slice(0, quebra), JSON.parse(mensagem.slice(quebra + 1))));
      },
    },
  },
};

// The store's key of a service message, for the in-memory stand-ins of the native store.
export const chaveDaMensagem = (m: any): string =>
  m.clientMessageId ? `${m.senderId}:${m.clientMessageId}` : `p:${m.publicId}`;
