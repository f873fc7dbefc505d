// `nativo`: the 47 native commands as the page calls them. Each member sends one argument object (camelCase
// keys, in this order) and resolves with the command's JSON answer; a failed command rejects with its text.
import { invocar, invocarComCorpo } from "./ponte";

export type Json = null | boolean | number | string | Json[] | { [chave: string]: Json };

export interface Aparelho {
  deviceId: string;
  deviceName: string;
  sistema: string;
}
export interface Preferencias {
  abrirEscondido: boolean;
  fecharEsconde: boolean;
  iconeBandeja: boolean;
}
export interface Pedido {
  id: string;
  url: string | null;
  thumbnailUrl: string | null;
  mimeType: string;
}
export interface MidiaLocal {
  arquivo: string | null;
  miniatura: string | null;
}
export interface ResultadoDaIngestao {
  conversas: string[];
  entregar: [string, number][];
  faltando: string[];
  novas: any[];
}
export interface ResultadoDoHistorico {
  mensagens: number;
  conversas: number;
}
export type Mensagem = Record<string, any>;
export type Conversa = Record<string, any>;
// Where a list entry stands in the list order (its own members of these names).
export interface PosicaoNaLista {
  id: string;
  isPinned: boolean;
  lastActivityAt: string;
}
export type Usuario = Record<string, any>;

// The current time as the web view writes ISO-8601 in UTC.
const agora = () => new Date().toISOString();

export const nativo = {
  aparelho: () => invocar<Aparelho>("aparelho"),
  cofre: {
    ler: (nome: string) => invocar<string | null>("cofre_ler", { nome }),
    gravar: (nome: string, valor: string) => invocar<null>("cofre_gravar", { nome, valor }),
    apagar: (nome: string) => invocar<null>("cofre_apagar", { nome }),
  },
  novaChaveHistorico: () => invocar<string>("nova_chave_historico"),
  importarHistorico: (chave: string, url: string, eu: string) =>
    invocar<ResultadoDoHistorico>("importar_historico", { chave, url, eu }),
  selo: (total: number) => invocar<null>("selo", { total }),
  preferencias: () => invocar<Preferencias>("preferencias"),
  gravarPreferencias: (prefs: Preferencias) => invocar<null>("gravar_preferencias", { prefs }),
  abreComOSistema: () => invocar<boolean>("abre_com_o_sistema"),
  definirAbrirComOSistema: (ligar: boolean) => invocar<null>("definir_abrir_com_o_sistema", { ligar }),
  sair: () => invocar<null>("sair_do_app"),
  arquivos: {
    salvar: (url: string | null, local: string | null, caminho: string) =>
      invocar<null>("salvar_arquivo", { url, local, caminho }),
    salvarEmDownloads: (url: string, nome: string) => invocar<string>("salvar_em_downloads", { url, nome }),
    abrir: (url: string | null, local: string | null, nome: string, id: string) =>
      // null once opened; the copy's path when it was not opened because it would run or install something.
      invocar<string | null>("abrir_arquivo", { url, local, nome, id }),
    mostrarNaPasta: (caminho: string) => invocar<null>("mostrar_na_pasta", { caminho }),
  },
  midia: {
    locais: (pedidos: Pedido[]) => invocar<Record<string, MidiaLocal>>("midia_locais", { pedidos }),
    baixar: (pedidos: Pedido[]) => invocar<Record<string, MidiaLocal>>("midia_baixar", { pedidos }),
    preparar: (origem: string, id: string, mime: string, limite: number) =>
      invocar<number>("midia_preparar", { origem, id, mime, limite }),
    receber: (bytes: ArrayBuffer | Uint8Array | Blob, id: string, mime: string, miniatura = false) =>
      invocarComCorpo<number>("midia_receber", bytes, {
        "x-id": id,
        "x-mime": mime,
        "x-miniatura": miniatura ? "1" : "0",
      }),
    subir: (
      id: string,
      mime: string,
      miniatura: boolean,
      url: string,
      metodo: string,
      cabecalhos: Record<string, string>,
    ) => invocar<null>("midia_subir", { id, mime, miniatura, url, metodo, cabecalhos }),
    adotar: (de: string, para: string, mime: string) => invocar<null>("midia_adotar", { de, para, mime }),
    apagar: async (ids: string[]) => {
      if (ids.length === 0) return null;
      return invocar<null>("midia_apagar", { ids });
    },
    faxina: () => invocar<number>("midia_faxina"),
  },
  banco: {
    abrir: (usuario: string) => invocar<null>("banco_abrir", { usuario }),
    apagar: (usuario: string) => invocar<null>("banco_apagar", { usuario }),
    // Without ids the whole list; with them only those stored, in list order.
    conversas: (ids?: readonly string[]) => invocar<Conversa[]>("conversas", ids ? { ids } : {}),
    // A window of the list: at most `limite` entries after the entry at `apos` (from the first without it).
    janelaDeConversas: (limite: number, apos: PosicaoNaLista | null) => invocar<Conversa[]>("conversas", { limite, apos }),
    // The same two reads with only the members the conversation list shows in each entry.
    conversasDaLista: (ids: readonly string[]) => invocar<Conversa[]>("conversas", { ids, compacta: true }),
    janelaDaLista: (limite: number, apos: PosicaoNaLista | null) =>
      invocar<Conversa[]>("conversas", { limite, apos, compacta: true }),
    conversa: (id: string) => invocar<Conversa | null>("conversa", { id }),
    mensagens: (conversa: string, antesDe?: number | null, limite?: number | null) =>
      invocar<Mensagem[]>("mensagens", { conversa, antesDe: antesDe ?? null, limite: limite ?? null }),
    // The oldest `limite` visible server messages newer than `depoisDe`, oldest first (no pending ones).
    mensagensDepois: (conversa: string, depoisDe: number, limite?: number | null) =>
      invocar<Mensagem[]>("mensagens", { conversa, depoisDe, limite: limite ?? null }),
    ingerir: (msgs: Json[], eu: string, aberta: string | null, fonte: "sync" | "socket" | "ack" | "page") =>
      invocar<ResultadoDaIngestao>("ingerir", { msgs, eu, aberta, fonte }),
    gravarConversas: (lista: Json[]) => invocar<null>("gravar_conversas", { lista }),
    inserirLocal: (mensagem: Json) => invocar<null>("inserir_local", { mensagem }),
    statusLocal: (chave: string, status: string | null) => invocar<null>("status_local", { chave, status }),
    removerLocal: (chave: string) => invocar<null>("remover_local", { chave }),
    pendentes: () => invocar<Mensagem[]>("pendentes"),
    apagada: (conversa: string, id: number, escopo: string) =>
      invocar<null>("apagada", { conversa, id, escopo, quando: agora() }),
    reacoes: (id: number, reacoes: Json) => invocar<string | null>("reacoes", { id, reacoes }),
    ajustarConversa: (id: string, patch: Json) => invocar<null>("ajustar_conversa", { id, patch }),
    minhaLeitura: (conversa: string, ate: number, eu: string) =>
      invocar<null>("minha_leitura", { conversa, ate, eu }),
    marcarSaida: (ids: string[]) => invocar<null>("marcar_saida", { ids, quando: agora() }),
    limparAte: (conversa: string, ate: number) => invocar<null>("limpar_ate", { conversa, ate }),
    buscar: (termo: string) => invocar<Mensagem[]>("buscar", { termo }),
    comMidia: () => invocar<Mensagem[]>("com_midia"),
    usuarios: () => invocar<Usuario[]>("usuarios"),
    totalNaoLidas: () => invocar<number>("total_nao_lidas"),
    estado: (chave: string) => invocar<string | null>("estado_ler", { chave }),
    definirEstado: (chave: string, valor: string | null) => invocar<null>("estado_gravar", { chave, valor }),
  },
};

export { invocar, invocarComCorpo };
