// The page's side of the shell's HTTP fetch bridge: script messages to the handler "quorla_http", one JSON text
// per message, each answered with a JSON value or rejected with a text. The protocol is written out in
// PONTE_HTTP.md beside this file.
import type { PedidoHttp, RespostaHttp } from "./trocaHttp";

type Manipulador = { postMessage(mensagem: string): Promise<unknown> };

function manipulador(): Manipulador | undefined {
  return (globalThis as any).webkit?.messageHandlers?.quorla_http as Manipulador | undefined;
}

export function pontePresente(): boolean {
  return manipulador() !== undefined;
}

function mandar<T>(mensagem: Record<string, unknown>): Promise<T> {
  const m = manipulador();
  if (!m) return Promise.reject(new Error("A ponte HTTP não está disponível"));
  return m.postMessage(JSON.stringify(mensagem)) as Promise<T>;
}

const codificador = new TextEncoder();

function paraBase64(bytes: Uint8Array): string {
  let binario = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binario += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binario);
}
function deBase64(texto: string): Uint8Array {
  const binario = atob(texto);
  const bytes = new Uint8Array(binario.length);
  for (let i = 0; i < binario.length; i++) bytes[i] = binario.charCodeAt(i);
  return bytes;
}

const abortado = () => new DOMException("Pedido cancelado", "AbortError");

// Closes the bridge's connections, which may have died with the channel's (a changed network, a silent path):
// the next requests, and those in flight that may be repeated, go out on new ones.
export function renovarConexoes(): void {
  if (pontePresente()) void mandar({ op: "renovar" }).catch(() => {});
}

export async function transporteDaPonte(p: PedidoHttp): Promise<RespostaHttp> {
  if (p.sinal.aborted) throw abortado();
  const { id } = await mandar<{ id: number }>({
    op: "iniciar",
    metodo: p.metodo,
    url: p.url,
    cabecalhos: Object.entries(p.cabecalhos),
    corpo: p.corpo === null ? null : paraBase64(codificador.encode(p.corpo)),
    // Left out when the caller does not say: the bridge then goes by the method.
    ...(p.repetivel === undefined ? {} : { repetivel: p.repetivel }),
    // Sent at once: this thread may be busy drawing before it can ask for the headers.
    enviar: true,
  });

  // Until the headers arrive an abort cancels the request; afterwards it cancels the body.
  let fase: "pedido" | "corpo" | "fim" = "pedido";
  const aoAbortar = () => {
    if (fase === "pedido") void mandar({ op: "cancelar", id }).catch(() => {});
    else if (fase === "corpo") void mandar({ op: "cancelar_corpo", id }).catch(() => {});
  };
  p.sinal.addEventListener("abort", aoAbortar, { once: true });

  type Pedaco = { pedaco: string | null; fim: boolean };
  // The first read goes right behind the send, so that a body the bridge holds whole by the time the headers
  // are answered comes back in the same turn instead of one more round trip.
  const envio = mandar<{ status: number }>({ op: "enviar", id });
  let leitura: Promise<Pedaco> | null = mandar<Pedaco>({ op: "ler", id });
  leitura.catch(() => {}); // a read nobody awaits (the send failed, or the body is never asked for)
  let cabecalho: { status: number };
  try {
    cabecalho = await corrida(envio, p.sinal);
  } catch (e) {
    p.sinal.removeEventListener("abort", aoAbortar);
    throw e;
  }
  fase = "corpo";

  const bytes = async () => {
    const partes: Uint8Array[] = [];
    try {
      for (;;) {
        const proxima: Promise<Pedaco> = leitura ?? mandar<Pedaco>({ op: "ler", id });
        leitura = null;
        const r = await corrida(proxima, p.sinal);
        if (r.pedaco) partes.push(deBase64(r.pedaco));
        if (r.fim) break;
      }
    } finally {
      fase = "fim";
      p.sinal.removeEventListener("abort", aoAbortar);
    }
    const total = new Uint8Array(partes.reduce((n, x) => n + x.length, 0));
    let pos = 0;
    for (const x of partes) total.set(x, (pos += x.length) - x.length);
    return total;
  };
  return { status: cabecalho.status, bytes, texto: async () => new TextDecoder().decode(await bytes()) };
}

// A bridge reply, or an AbortError as soon as the signal fires (the cancel message is already on its way).
function corrida<T>(promessa: Promise<T>, sinal: AbortSignal): Promise<T> {
  if (sinal.aborted) return Promise.reject(abortado());
  return new Promise<T>((ok, falha) => {
    const parar = () => falha(abortado());
    sinal.addEventListener("abort", parar, { once: true });
    promessa.then(
      (v) => (sinal.removeEventListener("abort", parar), ok(v)),
      (e) => (sinal.removeEventListener("abort", parar), falha(e)),
    );
  });
}
