// The page's HTTP transport, a narrow seam: in the application every exchange goes through the shell's HTTP fetch
// bridge (ponteHttp.ts); where the bridge does not exist (tests in Node, the development server in a browser) it is
// the runtime's own fetch.
import { pontePresente, transporteDaPonte } from "./ponteHttp";
import type { Transporte } from "./trocaHttp";

export type { PedidoHttp, RespostaHttp, Transporte } from "./trocaHttp";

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
