// The page's side of the native command bridge.
//
// JSON commands travel as one script message "name\n{arguments}" to the handler "quorla", whose reply is the
// JSON text of the command's answer (parsed here, so objects keep the member order the command wrote) or its
// failure text. The one command with a raw byte body is a POST to the ipc scheme.

type Manipulador = { postMessage(mensagem: string): Promise<string> };

function manipulador(): Manipulador {
  const m = (globalThis as any).webkit?.messageHandlers?.quorla as Manipulador | undefined;
  if (!m) throw "A ponte nativa não está disponível";
  return m;
}

// Calls one command; a failure rejects with the command's text (a plain string, not an Error).
export async function invocar<T>(comando: string, argumentos: Record<string, unknown> = {}): Promise<T> {
  try {
    return JSON.parse(await manipulador().postMessage(comando + "\n" + JSON.stringify(argumentos))) as T;
  } catch (e) {
    throw textoDaFalha(e);
  }
}

// Calls a command with a raw byte body and request headers.
export async function invocarComCorpo<T>(
  comando: string,
  corpo: ArrayBuffer | Uint8Array | Blob,
  cabecalhos: Record<string, string>,
): Promise<T> {
  let resposta: Response;
  try {
    resposta = await fetch("ipc://localhost/" + comando, {
      method: "POST",
      headers: cabecalhos,
      body: corpo as BodyInit,
    });
  } catch (e) {
    throw textoDaFalha(e);
  }
  const texto = await resposta.text();
  if (!resposta.ok) throw texto;
  return JSON.parse(texto) as T;
}

function textoDaFalha(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
