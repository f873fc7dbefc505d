// File intake and batching: MIME types, refusals and their texts, size limits (dropped files are refused before
// being read), measuring, and how a preview list becomes messages.
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { mkdtemp, rm, truncate, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { nativoMem } from "../testes/nativoDaSaida";
import { prepararArquivos, type ArquivoSolto } from "./preparar";
import { nomeDoCaminho, tipoDoAnexo, tipoMimeDoArquivo } from "./arquivos";
import { dividirLote } from "./lote";
import { escolherArquivos } from "./escolher";
import type { ArquivoPreparado } from "./tipos";

const MiB = 1024 * 1024;
let pasta = "";
beforeAll(async () => {
  pasta = await mkdtemp(join(tmpdir(), "quorla-entrada-"));
});
afterAll(() => rm(pasta, { recursive: true, force: true }));
beforeEach(() => nativoMem.zerar());

const leitores = {
  medirImagem: vi.fn(async () => ({ width: 800, height: 600 })),
  lerVideo: vi.fn(async () => null),
};

function solto(name: string, type: string, size: number): ArquivoSolto & { lido: boolean } {
  const f = {
    name, type, size, lido: false,
    arrayBuffer: async () => {
      f.lido = true;
      return new Uint8Array(Math.min(size, 16)).buffer;
    },
  };
  return f;
}

test.each([
  ["foto.JPG", null, "image/jpeg"],
  ["a.b.heic", null, "image/heic"],
  ["clipe.3gp", null, "video/3gpp"],
  ["planilha.xlsx", null, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"],
  ["png", null, "image/png"], // a name without a dot is looked up whole
  ["sem-extensao", "image/png", "image/png"],
  ["estranho.xyz", "application/pdf", "application/pdf"],
  ["estranho.xyz", "application/x-msdownload", null],
  ["programa.exe", null, null],
])("tipoMimeDoArquivo(%s, %s) = %s", (nome, proprio, mime) => expect(tipoMimeDoArquivo(nome, proprio)).toBe(mime));

test.each([
  ["image/gif", "IMAGE"],
  ["video/webm", "VIDEO"],
  ["application/zip", "DOCUMENT"],
  ["text/plain", "DOCUMENT"],
])("tipoDoAnexo(%s) = %s", (mime, tipo) => expect(tipoDoAnexo(mime)).toBe(tipo));

test.each([
  ["/home/ana/Fotos/praia.jpg", "praia.jpg"],
  ["C:\\Users\\ana\\doc.pdf", "doc.pdf"],
  ["semPasta.txt", "semPasta.txt"],
])("nomeDoCaminho(%s) = %s", (caminho, nome) => expect(nomeDoCaminho(caminho)).toBe(nome));

describe("prepararArquivos", () => {
  test("dropped files: accepted in order, refused with their texts, too large ones never read", async () => {
    const exato = solto("grande.png", "image/png", 20 * MiB);
    const demais = solto("demais.png", "image/png", 20 * MiB + 1);
    const r = await prepararArquivos(
      [solto("virus.exe", "application/x-msdownload", 10), exato, demais, solto("semext", "image/png", 10), solto("notas.txt", "", 5)],
      leitores,
    );
    expect(r.recusados).toEqual([
      '"virus.exe" não é um tipo de arquivo que dá para mandar.',
      '"demais.png" é grande demais para enviar.',
    ]);
    expect(demais.lido).toBe(false);
    expect(exato.lido).toBe(true);
    expect(r.arquivos.map((a) => [a.nome, a.type, a.mime])).toEqual([
      ["grande.png", "IMAGE", "image/png"],
      ["semext", "IMAGE", "image/png"],
      ["notas.txt", "DOCUMENT", "text/plain"],
    ]);
    expect(r.arquivos[0]).toMatchObject({ width: 800, height: 600, durationMs: null, miniatura: 0, tamanho: 16 });
    expect(r.arquivos[2]).toMatchObject({ width: null, height: null });
    expect(new Set(r.arquivos.map((a) => a.localId)).size).toBe(3);
    expect([...nativoMem.midias.keys()].sort()).toEqual(r.arquivos.map((a) => a.localId).sort());
  });

  test("picked paths are copied natively with the type's limit; too large and unreadable ones leave nothing", async () => {
    const doc = join(pasta, "relatorio.pdf");
    await writeFile(doc, "conteúdo");
    const video = join(pasta, "enorme.mp4");
    await writeFile(video, "");
    await truncate(video, 200 * MiB + 1);
    const r = await prepararArquivos([doc, video, join(pasta, "sumiu.png")], leitores);
    expect(r.recusados).toEqual(['"enorme.mp4" é grande demais para enviar.', 'Não deu para ler "sumiu.png".']);
    expect(r.arquivos).toHaveLength(1);
    expect(r.arquivos[0]).toMatchObject({ nome: "relatorio.pdf", type: "DOCUMENT", tamanho: 9 });
    expect(nativoMem.de("midia_preparar").map((a) => a.limite)).toEqual([100 * MiB, 200 * MiB, 20 * MiB]);
    const apagados = nativoMem.de("midia_apagar").flatMap((a) => a.ids);
    expect(apagados).toHaveLength(2);
    expect([...nativoMem.midias.keys()]).toEqual([r.arquivos[0].localId]);
  });

  test("a video that cannot be read is accepted without size, duration or thumbnail; a failed measure refuses", async () => {
    const r = await prepararArquivos([solto("clipe.mp4", "video/mp4", 10)], leitores);
    expect(r.arquivos[0]).toMatchObject({ type: "VIDEO", width: null, height: null, durationMs: null, miniatura: 0 });
    const ruim = { ...leitores, medirImagem: async () => Promise.reject(new Error("x")) };
    const s = await prepararArquivos([solto("foto.jpg", "image/jpeg", 10)], ruim);
    expect(s.recusados).toEqual(['Não deu para ler "foto.jpg".']);
    expect(nativoMem.midias.size).toBe(1);
  });

  test("a stored file the cache does not list is refused as unreadable", async () => {
    nativoMem.falhar = (c) => (c === "midia_locais" ? "Banco fechado" : undefined);
    const r = await prepararArquivos([solto("a.jpg", "image/jpeg", 10)], leitores);
    expect(r).toEqual({ arquivos: [], recusados: ['Não deu para ler "a.jpg".'] });
  });
});

test("the picker asks for several files with the two filters; one answer becomes a list", async () => {
  const chamadas: any[] = [];
  let resposta: unknown = ["/a.jpg", "/b.pdf"];
  (globalThis as any).webkit.messageHandlers.quorla_shell = {
    postMessage: async (m: string) => {
      chamadas.push(JSON.parse(m));
      return resposta;
    },
  };
  expect(await escolherArquivos()).toEqual(["/a.jpg", "/b.pdf"]);
  resposta = "/c.png";
  expect(await escolherArquivos()).toEqual(["/c.png"]);
  resposta = null;
  expect(await escolherArquivos()).toEqual([]);
  expect(chamadas[0]).toEqual({
    plugin: "dialogo", op: "abrir",
    args: {
      multiplos: true,
      filtros: [
        { nome: "Fotos e vídeos", extensoes: ["jpg", "jpeg", "png", "webp", "gif", "heic", "heif", "mp4", "m4v", "mov", "webm", "3gp"] },
        { nome: "Documentos", extensoes: ["pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf", "txt", "csv", "zip"] },
      ],
    },
  });
});

describe("dividirLote", () => {
  const arq = (type: ArquivoPreparado["type"], n: number): ArquivoPreparado => ({
    localId: `${type}-${n}`, type, nome: `${n}`, mime: "", tamanho: 1, width: null, height: null, durationMs: null, miniatura: 0,
  });
  const resposta = { id: 5, publicId: "p5" };
  const resumo = (l: ReturnType<typeof dividirLote>) =>
    l.map((m) => [m.tipo, m.arquivos.length, m.legenda, m.resposta ? "r" : "-", JSON.stringify(m.opcoes)]);

  test.each([
    [
      "three images, a video and two documents",
      [arq("DOCUMENT", 1), arq("IMAGE", 1), arq("VIDEO", 1), arq("IMAGE", 2), arq("DOCUMENT", 2), arq("IMAGE", 3)],
      [
        ["IMAGE", 3, "oi", "r", '{"spoiler":true,"silent":true}'],
        ["VIDEO", 1, "", "-", '{"spoiler":true,"silent":true}'],
        ["DOCUMENT", 2, "", "-", '{"silent":true}'],
      ],
    ],
    [
      "eleven images",
      Array.from({ length: 11 }, (_, i) => arq("IMAGE", i)),
      [
        ["IMAGE", 10, "oi", "r", '{"spoiler":true,"silent":true}'],
        ["IMAGE", 1, "", "-", '{"spoiler":true,"silent":true}'],
      ],
    ],
    [
      "two videos and a document, no images",
      [arq("VIDEO", 1), arq("DOCUMENT", 1), arq("VIDEO", 2)],
      [
        ["VIDEO", 1, "oi", "r", '{"spoiler":true,"silent":true}'],
        ["VIDEO", 1, "", "-", '{"spoiler":true,"silent":true}'],
        ["DOCUMENT", 1, "", "-", '{"silent":true}'],
      ],
    ],
    ["documents only", [arq("DOCUMENT", 1)], [["DOCUMENT", 1, "oi", "r", '{"silent":true}']]],
  ])("%s", (_nome, arquivos, esperado) => {
    expect(resumo(dividirLote(arquivos, "oi", { spoiler: true, silent: true }, resposta))).toEqual(esperado);
  });

  test("documents without the silent option carry no options; list order is kept within a type", () => {
    const l = dividirLote([arq("IMAGE", 2), arq("DOCUMENT", 1), arq("IMAGE", 1)], "", { spoiler: true }, null);
    expect(l[0].arquivos.map((a) => a.localId)).toEqual(["IMAGE-2", "IMAGE-1"]);
    expect(l[1].opcoes).toBeNull();
  });
});
