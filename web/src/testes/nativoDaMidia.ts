// Tests only: stand-ins for the native commands and the shell functions that the media, notification, settings
// and update modules reach. Each test sets the answers it needs through `respostas` and reads what was called.
import "./apoio";

type Tratador = (args: any) => unknown | Promise<unknown>;

export const nativoDeTeste = {
  chamadas: [] as { comando: string; args: any }[],
  respostas: new Map<string, Tratador>(),
  de: (comando: string) => nativoDeTeste.chamadas.filter((c) => c.comando === comando).map((c) => c.args),
};
export const shellDeTeste = {
  chamadas: [] as { plugin: string; op: string; args: any }[],
  respostas: new Map<string, Tratador>(), // "plugin.op" -> answer
  de: (chave: string) =>
    shellDeTeste.chamadas.filter((c) => `${c.plugin}.${c.op}` === chave).map((c) => c.args),
};

// What the commands answer when a test sets nothing.
const padroes: Record<string, unknown> = {
  ingerir: { conversas: [], entregar: [], faltando: [], novas: [] },
  total_nao_lidas: 0,
  selo: null,
  conversa: null,
  com_midia: [],
};

export function zerarDeTeste(): void {
  nativoDeTeste.chamadas.length = 0;
  nativoDeTeste.respostas.clear();
  shellDeTeste.chamadas.length = 0;
  shellDeTeste.respostas.clear();
}

const webkit = (globalThis as any).webkit;
const anterior = webkit.messageHandlers.quorla;
webkit.messageHandlers.quorla = {
  async postMessage(mensagem: string) {
    const quebra = mensagem.indexOf("\n");
    const comando = mensagem.slice(0, quebra);
    const args = JSON.parse(mensagem.slice(quebra + 1));
    nativoDeTeste.chamadas.push({ comando, args });
    const tratador = nativoDeTeste.respostas.get(comando);
    if (tratador) return JSON.stringify((await tratador(args)) ?? null);
    if (comando in padroes) return JSON.stringify(padroes[comando]);
    return anterior.postMessage(mensagem);
  },
};
webkit.messageHandlers.quorla_shell = {
  async postMessage(texto: string) {
    const { plugin, op, args } = JSON.parse(texto);
    shellDeTeste.chamadas.push({ plugin, op, args });
    const tratador = shellDeTeste.respostas.get(`${plugin}.${op}`);
    if (!tratador) throw new Error(`${plugin}.${op} indisponível nos testes`);
    return tratador(args);
  },
};

// A failure as the bridge gives it: a plain text.
export const falhaNativa = (texto: string) => () => {
  throw texto;
};
