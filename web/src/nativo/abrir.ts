// `abrirNoNavegador`: hands a URL to the shell's URL opener, which opens it with the system's default handler
// (the browser for web addresses). One message on the shell channel "quorla_shell" (see servico/PONTE_HTTP.md).
export async function abrirNoNavegador(url: string): Promise<void> {
  const m = (globalThis as any).webkit?.messageHandlers?.quorla_shell as
    | { postMessage(mensagem: string): Promise<unknown> }
    | undefined;
  if (!m) throw "O abridor de links não está disponível";
  try {
    await m.postMessage(JSON.stringify({ plugin: "abridor", op: "abrir_url", args: { url } }));
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
}
