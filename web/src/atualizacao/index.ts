// `atualizacao`: automatic and manual update checks, and the download, install and restart through the shell's
// updater (which installs only bundles signed by the configured key). An install owned by the system's
// package manager is told to update there, with nothing to click.
import { avisar } from "../estado/avisos";
import { shell, type Atualizacao } from "../shell";

export const PRIMEIRA_VERIFICACAO_MS = 8000;
export const INTERVALO_MS = 6 * 60 * 60 * 1000;

let versaoAnunciada: string | null = null;
let instalando = false;
let iniciadas = false;

export function iniciarAtualizacoes(): void {
  if (iniciadas) return;
  iniciadas = true;
  setTimeout(() => {
    void procurarAtualizacao();
    setInterval(() => void procurarAtualizacao(), INTERVALO_MS);
  }, PRIMEIRA_VERIFICACAO_MS);
}

// Answers the update found, or null; only a manual check speaks when there is none or the check failed.
export async function procurarAtualizacao(automatica = true): Promise<Atualizacao | null> {
  let achada: Atualizacao | null;
  try {
    achada = await shell.atualizador.verificar();
  } catch {
    if (!automatica) avisar("erro", "Não deu para procurar atualização agora.");
    return null;
  }
  if (!achada) {
    if (!automatica) avisar("ok", "Você já está na versão mais nova.");
    return null;
  }
  if (!automatica || achada.versao !== versaoAnunciada) {
    versaoAnunciada = achada.versao;
    if (achada.peloGerenciador) {
      avisar("info", `Quorla ${achada.versao} está disponível. Atualize pelo gerenciador de pacotes do sistema.`, 20000);
      return achada;
    }
    avisar("info", `Quorla ${achada.versao} está disponível.`, 20000, {
      rotulo: "Atualizar",
      fazer: () => void instalarAtualizacao(achada!),
    });
  }
  return achada;
}

export async function instalarAtualizacao(atualizacao: Atualizacao): Promise<void> {
  if (instalando) return;
  instalando = true;
  avisar("info", `Baixando a versão ${atualizacao.versao}…`, 8000);
  try {
    await shell.atualizador.baixarEInstalar();
    await shell.processo.reiniciar();
  } catch (e) {
    instalando = false;
    const texto = e instanceof Error ? e.message : String(e);
    avisar("erro", `Não deu para atualizar agora: ${texto}`);
  }
}
