// The preview list of a conversation view: files taken in wait here until they are sent, removed or cancelled.
// Leaving the conversation deletes what is still waiting. Also the pure rules of the preview dialog.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { Mensagem } from "../nativo";
import { avisar } from "../estado/avisos";
import { escolherArquivos } from "./escolher";
import { apagarArquivos } from "./fila";
import { enviarLote } from "./lote";
import { prepararArquivos, type ItemDeEntrada, type Preparados } from "./preparar";
import type { ArquivoPreparado, OpcoesDeEnvio } from "./tipos";

export interface EstadoDaPrevia {
  arquivos: ArquivoPreparado[];
  preparando: boolean; // files are being taken in: the view shows its busy overlay
}

export class ListaDePrevia {
  estado: EstadoDaPrevia = { arquivos: [], preparando: false };
  private emCurso = 0;
  private viva = true;
  private ouvintes = new Set<() => void>();

  constructor(
    readonly conversa: string,
    private readonly preparar: (itens: ItemDeEntrada[]) => Promise<Preparados> = prepararArquivos,
  ) {}

  assinar = (f: () => void) => {
    this.ouvintes.add(f);
    return () => void this.ouvintes.delete(f);
  };
  ler = () => this.estado;

  private mudar(parcial: Partial<EstadoDaPrevia>): void {
    this.estado = { ...this.estado, ...parcial };
    for (const f of this.ouvintes) f();
  }

  // Takes picked paths or dropped files in; refusals become error toasts, accepted files join the list.
  async receberArquivos(itens: ItemDeEntrada[]): Promise<void> {
    if (!itens.length || !this.viva) return;
    this.emCurso++;
    this.mudar({ preparando: true });
    let r: Preparados;
    try {
      r = await this.preparar(itens);
    } finally {
      this.emCurso--;
      if (this.viva) this.mudar({ preparando: this.emCurso > 0 });
    }
    if (!this.viva) {
      await apagarArquivos(r.arquivos); // the conversation closed meanwhile
      return;
    }
    for (const texto of r.recusados) avisar("erro", texto);
    if (r.arquivos.length) this.mudar({ arquivos: [...this.estado.arquivos, ...r.arquivos] });
  }

  // The attach button: the file dialog, then the intake.
  async anexar(): Promise<void> {
    let caminhos: string[];
    try {
      caminhos = await escolherArquivos();
    } catch {
      avisar("erro", "Não deu para abrir a escolha de arquivos.");
      return;
    }
    await this.receberArquivos(caminhos);
  }

  tirar(localId: string): void {
    const fora = this.estado.arquivos.filter((a) => a.localId === localId);
    this.mudar({ arquivos: this.estado.arquivos.filter((a) => a.localId !== localId) });
    void apagarArquivos(fora);
  }

  cancelar(): void {
    const todos = this.estado.arquivos;
    if (todos.length) this.mudar({ arquivos: [] });
    void apagarArquivos(todos);
  }

  // The files pass to the messages: the list empties before they are created.
  async enviarLote(legenda: string, opcoes: OpcoesDeEnvio | null, resposta: Mensagem | null): Promise<void> {
    const arquivos = this.estado.arquivos;
    if (!arquivos.length) return;
    this.mudar({ arquivos: [] });
    await enviarLote(this.conversa, arquivos, legenda, opcoes, resposta);
  }

  encerrar(): void {
    this.cancelar();
    this.viva = false;
  }
}

// The conversation view's preview list, fresh for each conversation and emptied (files deleted) when it closes.
export function usePreviaDeEnvio(conversa: string): { lista: ListaDePrevia } & EstadoDaPrevia {
  const lista = useMemo(() => new ListaDePrevia(conversa), [conversa]);
  useEffect(() => () => lista.encerrar(), [lista]);
  const estado = useSyncExternalStore(lista.assinar, lista.ler);
  return { lista, ...estado };
}

// Pure rules of the preview dialog.
export const tituloDaPrevia = (n: number) => (n > 1 ? `${n} arquivos` : "Enviar arquivo");

const ehMidia = (a: ArquivoPreparado) => a.type === "IMAGE" || a.type === "VIDEO";

export function chipsDaPrevia(arquivos: ArquivoPreparado[], umaVez: boolean) {
  const podeUmaVez = arquivos.length === 1 && ehMidia(arquivos[0]);
  return { umaVez: podeUmaVez, spoiler: arquivos.some(ehMidia) && !(podeUmaVez && umaVez) };
}

export function envioDaPrevia(
  arquivos: ArquivoPreparado[],
  legenda: string,
  escolhas: { umaVez: boolean; spoiler: boolean; semSom: boolean },
): { legenda: string; opcoes: OpcoesDeEnvio | null } {
  const chips = chipsDaPrevia(arquivos, escolhas.umaVez);
  const umaVez = chips.umaVez && escolhas.umaVez;
  const opcoes: OpcoesDeEnvio = {};
  if (umaVez) opcoes.viewOnce = true;
  if (escolhas.spoiler && chips.spoiler) opcoes.spoiler = true;
  if (escolhas.semSom) opcoes.silent = true;
  return { legenda: umaVez ? "" : legenda.trim(), opcoes: Object.keys(opcoes).length ? opcoes : null };
}

// The document tile's badge: the first 4 characters, upper-cased, after the name's last dot.
export function extensaoDoDocumento(nome: string): string {
  const ponto = nome.lastIndexOf(".");
  return ponto < 0 ? "" : nome.slice(ponto + 1).slice(0, 4).toUpperCase();
}
