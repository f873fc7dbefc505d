// Saving through the save dialog and the file command, and copying an image as PNG.
import { beforeEach, describe, expect, test } from "vitest";
import { nativoDeTeste, shellDeTeste, zerarDeTeste, falhaNativa } from "../testes/nativoDaMidia";
import { avisos, fecharAviso } from "../estado/avisos";
import {
  COPIA_FALHOU, FOTO_COPIADA, FOTO_INDISPONIVEL, SEM_PNG, copiarComAviso, copiarImagem, salvarMidia, type MeiosDeCopia,
} from "./salvar";

const ultimo = () => avisos.get().lista[avisos.get().lista.length - 1];
const quando = new Date(2025, 2, 3, 14, 5, 9).toISOString();

beforeEach(() => {
  zerarDeTeste();
  for (const a of avisos.get().lista) fecharAviso(a.id);
});

describe("saving", () => {
  test("the dialog proposes the default name with its one filter; cancelling does nothing more", async () => {
    shellDeTeste.respostas.set("dialogo.salvar", () => null);
    expect(await salvarMidia({ mimeType: "image/heif", url: "https://x/a" }, quando, null)).toBeNull();
    expect(shellDeTeste.de("dialogo.salvar")).toEqual([
      { nomePadrao: "Quorla 2025-03-03 14.05.09.heif", filtros: [{ nome: "HEIF", extensoes: ["heif"] }] },
    ]);
    expect(nativoDeTeste.de("salvar_arquivo")).toEqual([]);
    expect(avisos.get().lista).toEqual([]);
  });

  test("a chosen path is copied to from the local file or the link, and the toast reveals it in its folder", async () => {
    shellDeTeste.respostas.set("dialogo.salvar", () => "/home/u/foto.png");
    nativoDeTeste.respostas.set("salvar_arquivo", () => null);
    nativoDeTeste.respostas.set("mostrar_na_pasta", () => null);
    expect(await salvarMidia({ fileName: "foto.png", url: "" }, quando, "/m/a.png")).toBe("/home/u/foto.png");
    expect(nativoDeTeste.de("salvar_arquivo")).toEqual([{ url: null, local: "/m/a.png", caminho: "/home/u/foto.png" }]);
    const aviso = ultimo()!;
    expect(aviso).toMatchObject({ tom: "ok", texto: "Salvo.", acao: { rotulo: "Mostrar na pasta" } });
    aviso.acao!.fazer();
    expect(nativoDeTeste.de("mostrar_na_pasta")).toEqual([{ caminho: "/home/u/foto.png" }]);
  });

  test("a failure of the command shows its own text", async () => {
    shellDeTeste.respostas.set("dialogo.salvar", () => "/home/u/x.jpg");
    nativoDeTeste.respostas.set("salvar_arquivo", falhaNativa("O arquivo não está neste computador"));
    expect(await salvarMidia({ url: "https://x/a" }, quando, null)).toBeNull();
    expect(ultimo()).toMatchObject({ tom: "erro", texto: "O arquivo não está neste computador" });
  });
});

describe("copying an image", () => {
  function meios(over: Partial<MeiosDeCopia> = {}) {
    const escritos: Blob[] = [];
    const convertidos: Blob[] = [];
    const m: MeiosDeCopia = {
      lerLocal: async () => new Blob([new Uint8Array([1, 2, 3])], { type: "image/jpeg" }),
      lerRemoto: async () => ({ ok: true, bytes: new Uint8Array([9, 9]) }),
      paraPng: async (b) => (convertidos.push(b), new Blob([new Uint8Array([7])], { type: "image/png" })),
      escrever: async (png) => void escritos.push(await png),
      ...over,
    };
    return { m, escritos, convertidos };
  }

  test("the clipboard write starts before anything is awaited, holding the image still being read", async () => {
    let antes = false;
    const { m, escritos } = meios({ escrever: async (png) => ((antes = true), void escritos.push(await png)) });
    const copia = copiarImagem({ mimeType: "image/jpeg", url: "https://x/a" }, null, m);
    expect(antes).toBe(true);
    await copia;
    expect(escritos.map((b) => b.type)).toEqual(["image/png"]);
  });

  test("a JPEG from the local copy is re-encoded as PNG before it reaches the clipboard", async () => {
    const { m, escritos, convertidos } = meios();
    await copiarImagem({ mimeType: "image/jpeg", url: "https://x/a" }, "asset://localhost/a", m);
    expect(convertidos).toHaveLength(1);
    expect(escritos.map((b) => b.type)).toEqual(["image/png"]);
  });

  test("a PNG from the link goes as it is", async () => {
    const { m, escritos, convertidos } = meios();
    await copiarImagem({ mimeType: "image/png", url: "https://x/a" }, null, m);
    expect(convertidos).toEqual([]);
    expect(new Uint8Array(await escritos[0].arrayBuffer())).toEqual(new Uint8Array([9, 9]));
  });

  test.each([
    ["a link the server no longer has", { lerRemoto: async () => ({ ok: false, bytes: new Uint8Array() }) }, FOTO_INDISPONIVEL],
    ["an encoding that fails", { paraPng: async () => null }, SEM_PNG],
  ])("%s", async (_n, over, texto) => {
    const { m } = meios(over);
    await expect(copiarImagem({ mimeType: "image/webp", url: "https://x/a" }, null, m)).rejects.toThrow(texto);
  });

  test("the viewer's notices: success, a failure with its text, a failure without one", async () => {
    await copiarComAviso({ mimeType: "image/png", url: "https://x/a" }, null, meios().m);
    expect(ultimo()).toMatchObject({ tom: "ok", texto: FOTO_COPIADA });
    await copiarComAviso({ mimeType: "image/jpeg", url: "https://x/a" }, null, meios({ paraPng: async () => null }).m);
    expect(ultimo()).toMatchObject({ tom: "erro", texto: SEM_PNG });
    await copiarComAviso({ mimeType: "image/png", url: "https://x/a" }, null, meios({ lerRemoto: () => Promise.reject(new Error("reset")) }).m);
    expect(ultimo()).toMatchObject({ tom: "erro", texto: COPIA_FALHOU });
  });
});
