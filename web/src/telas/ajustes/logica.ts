// The settings dialog's state and actions: the window and start-up preferences, the two notice switches, the
// manual update check and the disconnect question. The dialog itself only draws this.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { avisar } from "../../estado/avisos";
import { nativo, type Preferencias } from "../../nativo";
import { shell } from "../../shell";
import { textoDoErro } from "../../servico";
import { encerrarSessao } from "../../conta/conta";
import { pedirHistorico } from "../../conta/historicoCelular";
import { procurarAtualizacao } from "../../atualizacao";
import { ligarNotificacoes, ligarSom, notificacoesLigadas, somLigado, tocarAviso } from "../../notificacoes";
import { textoDaFalha } from "../../anexos/salvar";
import type { NomeDoIcone } from "../../componentes";

export interface EstadoDosAjustes {
  prefs: Preferencias | null; // unknown until read
  comOSistema: boolean | null;
  versao: string | null;
  notificacoes: boolean;
  som: boolean;
  procurando: boolean;
  desconectando: boolean;
}

const inicial = (): EstadoDosAjustes => ({
  prefs: null,
  comOSistema: null,
  versao: null,
  notificacoes: notificacoesLigadas(),
  som: somLigado(),
  procurando: false,
  desconectando: false,
});

const loja = createStore<EstadoDosAjustes>(inicial);
export const estadoAjustes = { get: loja.getState, set: loja.setState, subscribe: loja.subscribe };
export const useAjustes = <T,>(seletor: (e: EstadoDosAjustes) => T): T => useStore(loja, seletor);

// Each opening reads the preferences, the launch-at-login state and the version again; failures leave them unknown.
// A manual check or a sign-out still running from an earlier opening keeps its row disabled.
export async function abrirAjustes(): Promise<void> {
  const { procurando, desconectando } = loja.getState();
  loja.setState({ ...inicial(), procurando, desconectando });
  await Promise.all([
    nativo.preferencias().then((prefs) => loja.setState({ prefs }), () => {}),
    nativo.abreComOSistema().then((comOSistema) => loja.setState({ comOSistema }), () => {}),
    shell.app.versao().then((versao) => loja.setState({ versao }), () => {}),
  ]);
}

export async function mudarPreferencia(campo: keyof Preferencias, valor: boolean): Promise<void> {
  const atuais = loja.getState().prefs;
  if (!atuais) return;
  const prefs = { ...atuais, [campo]: valor };
  loja.setState({ prefs });
  try {
    await nativo.gravarPreferencias(prefs);
  } catch (e) {
    avisar("erro", textoDaFalha(e));
  }
}

export async function mudarInicializacao(ligar: boolean): Promise<void> {
  const antes = loja.getState().comOSistema;
  loja.setState({ comOSistema: ligar });
  try {
    await nativo.definirAbrirComOSistema(ligar);
  } catch (e) {
    loja.setState({ comOSistema: antes });
    avisar("erro", `Não deu para mudar a inicialização: ${textoDaFalha(e)}`);
  }
}

export function mudarNotificacoes(ligar: boolean): void {
  ligarNotificacoes(ligar);
  loja.setState({ notificacoes: notificacoesLigadas() });
}

export function mudarSom(ligar: boolean): void {
  ligarSom(ligar);
  loja.setState({ som: somLigado() });
  if (ligar) tocarAviso();
}

export async function trazerDoCelular(): Promise<void> {
  try {
    await pedirHistorico();
  } catch (e) {
    avisar("erro", textoDoErro(e));
  }
}

export async function procurarAgora(): Promise<void> {
  if (loja.getState().procurando) return;
  loja.setState({ procurando: true });
  try {
    await procurarAtualizacao(false);
  } finally {
    loja.setState({ procurando: false });
  }
}

export const PERGUNTA_DESCONECTAR =
  "Desconectar este computador? As conversas guardadas aqui serão apagadas (continuam no celular).";

// Only OK goes on: the sign-in ends on the service too, and this computer's copy of the account is erased.
export async function desconectar(): Promise<void> {
  if (loja.getState().desconectando) return;
  let sim = false;
  try {
    sim = (await shell.dialogo.confirmar(PERGUNTA_DESCONECTAR)) === true;
  } catch {
    sim = false;
  }
  if (!sim) return;
  loja.setState({ desconectando: true });
  try {
    await encerrarSessao(null, true);
  } finally {
    loja.setState({ desconectando: false });
  }
}

export interface LinhaDeAjuste {
  chave: string;
  icone: NomeDoIcone;
  titulo: string;
  explicacao: string;
  ligada: boolean;
  desativada: boolean;
  mudar: (valor: boolean) => void;
}

// The rows of "Inicialização e janela", their texts by platform and their states (defaults until known).
export function linhasDeInicializacao(e: EstadoDosAjustes, mac: boolean): LinhaDeAjuste[] {
  const prefs = e.prefs;
  const comOSistema = e.comOSistema ?? false;
  return [
    {
      chave: "comOSistema",
      icone: "raio",
      titulo: `Abrir junto com o ${mac ? "Mac" : "Linux"}`,
      explicacao: "O app abre sozinho quando você liga o computador",
      ligada: comOSistema,
      desativada: false,
      mudar: (v) => void mudarInicializacao(v),
    },
    {
      chave: "abrirEscondido",
      icone: "arquivo",
      titulo: "Começar escondido",
      explicacao: mac
        ? "Ao abrir com o sistema, fica só no Dock e na barra de menus, sem abrir a janela"
        : "Ao abrir com o sistema, fica só na bandeja, sem abrir a janela",
      ligada: prefs?.abrirEscondido ?? true,
      desativada: !comOSistema || !prefs,
      mudar: (v) => void mudarPreferencia("abrirEscondido", v),
    },
    {
      chave: "fecharEsconde",
      icone: "conversas",
      titulo: "Continuar rodando ao fechar a janela",
      explicacao: "As mensagens e notificações continuam chegando. Para sair de vez, use Sair no menu do ícone",
      ligada: prefs?.fecharEsconde ?? true,
      desativada: !prefs,
      mudar: (v) => void mudarPreferencia("fecharEsconde", v),
    },
    {
      chave: "iconeBandeja",
      icone: "celular",
      titulo: mac ? "Ícone na barra de menus" : "Ícone na bandeja",
      explicacao: mac
        ? "Abre o app ou sai dele pelo ícone ao lado do relógio"
        : "Abre o app ou sai dele pelo ícone perto do relógio",
      ligada: prefs?.iconeBandeja ?? true,
      desativada: !prefs,
      mudar: (v) => void mudarPreferencia("iconeBandeja", v),
    },
  ];
}

export function explicacaoDaVersao(versao: string | null): string {
  return `Quorla ${versao ? `versão ${versao}` : ""} · atualiza sozinho quando sai versão nova`;
}
