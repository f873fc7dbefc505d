// One HTTP exchange as the page's transports see it. Kept apart from transporte.ts so that each transport
// (ponteHttp.ts, the runtime's fetch) and the choice between them import the shapes, never each other.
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
