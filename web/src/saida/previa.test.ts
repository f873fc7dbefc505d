// The preview list and the preview dialog's rules: chips, caption and options, removal, cancel and leaving.
import { beforeEach, describe, expect, test } from "vitest";
import { nativoMem } from "../testes/nativoDaSaida";
import { avisos } from "../estado/avisos";
import { ListaDePrevia, chipsDaPrevia, envioDaPrevia, extensaoDoDocumento, tituloDaPrevia } from "./previa";
import type { ArquivoPreparado } from "./tipos";

const arq = (type: ArquivoPreparado["type"], localId: string = type): ArquivoPreparado => ({
  localId, type, nome: `${localId}.bin`, mime: "", tamanho: 1, width: null, height: null, durationMs: null, miniatura: 0,
});
beforeEach(() => nativoMem.zerar());

test.each([
  [[arq("IMAGE")], false, { umaVez: true, spoiler: true }],
  [[arq("IMAGE")], true, { umaVez: true, spoiler: false }],
  [[arq("VIDEO"), arq("IMAGE", "i2")], true, { umaVez: false, spoiler: true }],
  [[arq("DOCUMENT")], false, { umaVez: false, spoiler: false }],
  [[arq("DOCUMENT"), arq("IMAGE")], false, { umaVez: false, spoiler: true }],
])("chips %#", (arquivos, umaVez, chips) => expect(chipsDaPrevia(arquivos, umaVez)).toEqual(chips));

test.each([
  ["view-once drops the caption and spoiler", [arq("VIDEO")], { umaVez: true, spoiler: true, semSom: true }, { legenda: "", opcoes: { viewOnce: true, silent: true } }],
  ["view-once that no longer applies is off", [arq("VIDEO"), arq("IMAGE")], { umaVez: true, spoiler: false, semSom: false }, { legenda: "oi", opcoes: null }],
  ["spoiler only with media shown", [arq("DOCUMENT")], { umaVez: false, spoiler: true, semSom: false }, { legenda: "oi", opcoes: null }],
  ["spoiler and silent", [arq("IMAGE")], { umaVez: false, spoiler: true, semSom: true }, { legenda: "oi", opcoes: { spoiler: true, silent: true } }],
])("%s", (_n, arquivos, escolhas, esperado) => expect(envioDaPrevia(arquivos, "  oi ", escolhas)).toEqual(esperado));

test("titles and document badges", () => {
  expect(tituloDaPrevia(1)).toBe("Enviar arquivo");
  expect(tituloDaPrevia(3)).toBe("3 arquivos");
  expect(extensaoDoDocumento("relatorio.final.docx")).toBe("DOCX");
  expect(extensaoDoDocumento("planilha.xlsxx")).toBe("XLSX");
  expect(extensaoDoDocumento("LEIAME")).toBe("");
});

describe("ListaDePrevia", () => {
  const preparar = async (itens: any[]) => ({
    arquivos: itens.filter((i) => i !== "ruim").map((i) => arq("IMAGE", String(i))),
    recusados: itens.filter((i) => i === "ruim").map(() => 'Não deu para ler "ruim".'),
  });

  test("intake appends accepted files and toasts refusals; removal and cancel delete the files", async () => {
    const l = new ListaDePrevia("cnv-ana", preparar);
    const vistos: boolean[] = [];
    l.assinar(() => vistos.push(l.ler().preparando));
    await l.receberArquivos(["a", "ruim", "b"]);
    await l.receberArquivos(["c"]);
    await l.receberArquivos([]);
    expect(l.ler().arquivos.map((a) => a.localId)).toEqual(["a", "b", "c"]);
    expect(vistos[0]).toBe(true);
    expect(l.ler().preparando).toBe(false);
    expect(avisos.get().lista.slice(-1)[0]).toMatchObject({ tom: "erro", texto: 'Não deu para ler "ruim".' });

    l.tirar("b");
    expect(l.ler().arquivos.map((a) => a.localId)).toEqual(["a", "c"]);
    l.encerrar();
    await new Promise((ok) => setTimeout(ok, 0));
    expect(l.ler().arquivos).toEqual([]);
    expect(nativoMem.de("midia_apagar").map((a) => a.ids)).toEqual([["b"], ["a", "c"]]);
  });

  test("files that arrive after the conversation closed are deleted at once", async () => {
    let soltar!: () => void;
    const l = new ListaDePrevia("cnv-ana", async (itens) => {
      await new Promise<void>((ok) => (soltar = ok));
      return preparar(itens);
    });
    const indo = l.receberArquivos(["tarde"]);
    l.encerrar();
    soltar();
    await indo;
    expect(l.ler().arquivos).toEqual([]);
    expect(nativoMem.de("midia_apagar").map((a) => a.ids)).toEqual([["tarde"]]);
  });

  test("sending takes the list, which empties before the messages are created", async () => {
    const l = new ListaDePrevia("cnv-ana", preparar);
    await l.receberArquivos(["x"]);
    const indo = l.enviarLote("legenda", null, null);
    expect(l.ler().arquivos).toEqual([]);
    await indo.catch(() => {});
    expect(nativoMem.de("inserir_local")[0].mensagem).toMatchObject({ type: "IMAGE", content: "legenda" });
    expect(nativoMem.de("midia_apagar")).toEqual([]);
  });
});
