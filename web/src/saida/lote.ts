// `enviarLote`: the preview list becomes pending messages: images in runs of up to 10, each video alone,
// documents in runs of up to 10; the caption goes to the first message, the reply to the first image message
// (else video, else document); documents carry only the silent option.
import type { Mensagem } from "../nativo";
import { enviarAnexos } from "./fila";
import type { ArquivoPreparado, OpcoesDeEnvio, TipoDoAnexo } from "./tipos";

export interface MensagemDoLote {
  tipo: TipoDoAnexo;
  arquivos: ArquivoPreparado[];
  legenda: string;
  resposta: Mensagem | null;
  opcoes: OpcoesDeEnvio | null;
}

const emLotes = <T,>(lista: T[], n: number) => {
  const r: T[][] = [];
  for (let i = 0; i < lista.length; i += n) r.push(lista.slice(i, i + n));
  return r;
};

export function dividirLote(
  arquivos: ArquivoPreparado[],
  legenda: string,
  opcoes: OpcoesDeEnvio | null,
  resposta: Mensagem | null,
): MensagemDoLote[] {
  const de = (t: TipoDoAnexo) => arquivos.filter((a) => a.type === t);
  const grupos: [TipoDoAnexo, ArquivoPreparado[]][] = [
    ...emLotes(de("IMAGE"), 10).map((g) => ["IMAGE", g] as [TipoDoAnexo, ArquivoPreparado[]]),
    ...de("VIDEO").map((v) => ["VIDEO", [v]] as [TipoDoAnexo, ArquivoPreparado[]]),
    ...emLotes(de("DOCUMENT"), 10).map((g) => ["DOCUMENT", g] as [TipoDoAnexo, ArquivoPreparado[]]),
  ];
  const soSom: OpcoesDeEnvio | null = opcoes?.silent ? { silent: true } : null;
  return grupos.map(([tipo, g], i) => ({
    tipo,
    arquivos: g,
    legenda: i === 0 ? legenda : "",
    resposta: i === 0 ? resposta : null, // the first message is the first image, else video, else document one
    opcoes: tipo === "DOCUMENT" ? soSom : opcoes,
  }));
}

// Creates the messages in order, each waiting for the previous one to be stored.
export async function enviarLote(
  conversa: string,
  arquivos: ArquivoPreparado[],
  legenda: string,
  opcoes: OpcoesDeEnvio | null,
  resposta: Mensagem | null,
): Promise<void> {
  for (const m of dividirLote(arquivos, legenda, opcoes, resposta)) {
    await enviarAnexos(conversa, m.tipo, m.arquivos, m.legenda, m.resposta, m.opcoes);
  }
}
