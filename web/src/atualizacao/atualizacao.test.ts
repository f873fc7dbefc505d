// Update checks through the shell's updater: automatic ones announce a version once, manual ones always speak;
// installing downloads, installs and restarts, once at a time.
import { beforeEach, describe, expect, test, vi } from "vitest";
import { shellDeTeste, zerarDeTeste } from "../testes/nativoDaMidia";
import { avisos, fecharAviso } from "../estado/avisos";
import { iniciarAtualizacoes, instalarAtualizacao, procurarAtualizacao } from "./index";

const v = (versao: string) => ({ versao, notas: null, data: null });
const textos = () => avisos.get().lista.map((a) => [a.tom, a.texto]);

beforeEach(() => {
  zerarDeTeste();
  for (const a of avisos.get().lista) fecharAviso(a.id);
});

describe("checking", () => {
  test("two automatic checks finding the same version show one toast; a manual check shows it again", async () => {
    shellDeTeste.respostas.set("atualizador.verificar", () => v("1.4.0"));
    expect(await procurarAtualizacao()).toEqual(v("1.4.0"));
    await procurarAtualizacao();
    expect(textos()).toEqual([["info", "Quorla 1.4.0 está disponível."]]);
    await procurarAtualizacao(false);
    expect(textos()).toHaveLength(2);
    expect(avisos.get().lista[1].acao?.rotulo).toBe("Atualizar");
  });

  test("an install owned by the package manager is told to update there, with no action to download", async () => {
    shellDeTeste.respostas.set("atualizador.verificar", () => ({ ...v("2.0.0"), peloGerenciador: true }));
    await procurarAtualizacao(false);
    expect(textos()).toEqual([["info", "Quorla 2.0.0 está disponível. Atualize pelo gerenciador de pacotes do sistema."]]);
    expect(avisos.get().lista[0].acao).toBeUndefined();
    expect(shellDeTeste.de("atualizador.baixar_e_instalar")).toHaveLength(0);
  });

  test.each([
    ["nothing new, manual", () => null, false, [["ok", "Você já está na versão mais nova."]]],
    ["nothing new, automatic", () => null, true, []],
    ["a failed manual check", () => { throw new Error("sem rede"); }, false, [["erro", "Não deu para procurar atualização agora."]]],
    ["a failed automatic check", () => { throw new Error("sem rede"); }, true, []],
  ])("%s", async (_n, resposta, automatica, esperado) => {
    shellDeTeste.respostas.set("atualizador.verificar", resposta);
    expect(await procurarAtualizacao(automatica)).toBeNull();
    expect(textos()).toEqual(esperado);
  });

  test("the automatic checks run 8 s after the start and then every 6 h", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "setInterval"] });
    try {
      shellDeTeste.respostas.set("atualizador.verificar", () => null);
      iniciarAtualizacoes();
      iniciarAtualizacoes();
      vi.advanceTimersByTime(7999);
      expect(shellDeTeste.de("atualizador.verificar")).toHaveLength(0);
      vi.advanceTimersByTime(1);
      expect(shellDeTeste.de("atualizador.verificar")).toHaveLength(1);
      vi.advanceTimersByTime(6 * 3600 * 1000);
      expect(shellDeTeste.de("atualizador.verificar")).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("installing", () => {
  test("a failure says why and lets a later attempt run; success restarts; a second click meanwhile is ignored", async () => {
    shellDeTeste.respostas.set("atualizador.baixar_e_instalar", () => {
      throw new Error("assinatura inválida");
    });
    await instalarAtualizacao(v("1.4.0"));
    expect(textos()).toEqual([
      ["info", "Baixando a versão 1.4.0…"],
      ["erro", "Não deu para atualizar agora: assinatura inválida"],
    ]);
    let soltar!: () => void;
    shellDeTeste.respostas.set("atualizador.baixar_e_instalar", () => new Promise<null>((ok) => (soltar = () => ok(null))));
    shellDeTeste.respostas.set("processo.reiniciar", () => null);
    const primeira = instalarAtualizacao(v("1.4.0"));
    await instalarAtualizacao(v("1.4.0"));
    await vi.waitFor(() => expect(soltar).toBeTypeOf("function"));
    soltar();
    await primeira;
    expect(shellDeTeste.de("atualizador.baixar_e_instalar")).toHaveLength(2);
    expect(shellDeTeste.de("processo.reiniciar")).toHaveLength(1);
  });
});
