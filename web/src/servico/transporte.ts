// The page's HTTP transport, a narrow seam: in the application every exchange goes through the shell's HTTP fetch
// bridge (ponteHttp.ts); where the bridge does not exist (tests in Node, the development server in a browser) it is
// the runtime's own fetch.
import { pontePresente, transporteDaPonte } from "./ponteHttp";

export interface PedidoHttp {
  metodo: string;
  url: string;
  cabecalhos: Record<string, string>;
  corpo: string | null;
  sinal: AbortSignal; // aborting it cancels the request, or the body while it is being read
  repetivel?: boolean; // sending it twice does no harm: the bridge may send it again on a new connection
}
export interface RespostaHttp {
  status: number;
  texto(): Promise<string>;
  bytes(): Promise<Uint8Array>;
}
export type Transporte = (pedido: PedidoHttp) => Promise<RespostaHttp>;

const transporteDoFetch: Transporte = async (p) => {
  const r = await fetch(p.url, {
    method: p.metodo,
    headers: p.cabecalhos,
    body: p.corpo ?? undefined,
    signal: p.sinal,
    redirect: "follow",
  });
  return { status: r.status, texto: () => r.text(), bytes: async () => new Uint8Array(await r.arrayBuffer()) };
};

let escolhido: Transporte | null = null;

export function transporte(): Transporte {
  return (escolhido ??= pontePresente() ? transporteDaPonte : transporteDoFetch);
}
