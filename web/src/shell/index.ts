// The shell functions the page may call (granted to window "main"): dialogs, notifications, the URL opener,
// the updater, process restart, the application version, window dragging and spoken announcements. Each call is one script
// message {"plugin", "op", "args"} to the handler "quorla_shell", answered with a JSON value or rejected
// with a text.

type Manipulador = { postMessage(mensagem: string): Promise<unknown> };

function chamar<T>(plugin: string, op: string, args: Record<string, unknown> = {}): Promise<T> {
  const m = (globalThis as any).webkit?.messageHandlers?.quorla_shell as Manipulador | undefined;
  if (!m) return Promise.reject(new Error("O shell não está disponível"));
  return m.postMessage(JSON.stringify({ plugin, op, args })) as Promise<T>;
}

export interface FiltroDeArquivos {
  nome: string;
  extensoes: string[];
}

export interface Atualizacao {
  versao: string;
  notas: string | null;
  data: string | null;
  // The install belongs to the system's package manager (the program cannot write its folder): it is not
  // downloaded here.
  peloGerenciador?: boolean;
}

export const shell = {
  app: {
    versao: () => chamar<string>("app", "versao"),
  },
  dialogo: {
    // A message box with OK and Cancel: true only for OK.
    confirmar: (mensagem: string, titulo = "Quorla") =>
      chamar<boolean>("dialogo", "mensagem", { mensagem, titulo, botoes: "ok_cancelar" }),
    // A message box with OK.
    avisar: (mensagem: string, titulo = "Quorla") =>
      chamar<boolean>("dialogo", "mensagem", { mensagem, titulo, botoes: "ok" }).then(() => undefined),
    // The file-open dialog: the chosen paths, or an empty list when cancelled.
    abrir: (opcoes: { multiplos: boolean; filtros: FiltroDeArquivos[] }) =>
      chamar<string[]>("dialogo", "abrir", opcoes),
    // The save dialog: the chosen path, or null when cancelled.
    salvar: (opcoes: { nomePadrao: string; filtros: FiltroDeArquivos[] }) =>
      chamar<string | null>("dialogo", "salvar", opcoes),
  },
  notificacao: {
    permitido: () => chamar<boolean>("notificacao", "permissao_concedida"),
    pedirPermissao: () => chamar<"granted" | "denied" | "default">("notificacao", "pedir_permissao"),
    // `conversa`: the conversation a click on the notification opens (the shell's "quorla:abrir-conversa").
    notificar: (titulo: string, corpo: string, conversa: string) =>
      chamar<null>("notificacao", "notificar", { titulo, corpo, conversa }),
  },
  abridor: {
    // Opens a URL with the system's default handler (mailto:, tel:, http: and https: only).
    abrirUrl: (url: string) => chamar<null>("abridor", "abrir_url", { url }),
  },
  atualizador: {
    // Asks the configured endpoint for a newer version; null when there is none.
    verificar: () => chamar<Atualizacao | null>("atualizador", "verificar"),
    // Downloads, verifies against the configured public key and installs the version found by `verificar`.
    baixarEInstalar: () => chamar<null>("atualizador", "baixar_e_instalar"),
  },
  processo: {
    reiniciar: () => chamar<null>("processo", "reiniciar"),
  },
  janela: {
    iniciarArraste: () => chamar<null>("janela", "iniciar_arraste"),
    alternarMaximizar: () => chamar<null>("janela", "alternar_maximizar"),
    // Has the screen reader speak a text without moving its focus.
    anunciar: (texto: string) => chamar<null>("janela", "anunciar", { texto }),
  },
};

// The shell's drag-region attribute: a primary-button press directly on an element that carries it moves
// the window, and a double click toggles maximisation (the shell's injected script handles it).
export const regiaoDeArraste = { "data-regiao-de-arraste": "" } as const;
