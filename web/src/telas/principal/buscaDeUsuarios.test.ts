import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { criarBuscaDeUsuarios, ESPERA_DA_BUSCA_MS } from "./buscaDeUsuarios";

// A search whose answers the test releases by hand, in any order.
function buscaControlada() {
  const chamadas: { termo: string; responder: (users: any[]) => void; falhar: () => void }[] = [];
  const buscar = (termo: string) =>
    new Promise<{ users: any[] }>((ok, erro) => {
      chamadas.push({ termo, responder: (users) => ok({ users }), falhar: () => erro(new Error("rede")) });
    });
  return { chamadas, buscar };
}

describe("user search of Nova conversa", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const montar = () => {
    const b = buscaControlada();
    const busca = criarBuscaDeUsuarios({ buscar: b.buscar, eu: () => "eu", aoMudar: () => {} });
    return { ...b, busca };
  };

  it("shows the hint and no spinner for one character, and never searches", async () => {
    const { chamadas, busca } = montar();
    busca.digitar("a");
    expect(busca.estado()).toMatchObject({ dica: true, buscando: false });
    await vi.advanceTimersByTimeAsync(1000);
    expect(chamadas).toHaveLength(0);
  });

  it("searches once 280 ms after the last change, with the trimmed text", async () => {
    const { chamadas, busca } = montar();
    busca.digitar("an");
    expect(busca.estado()).toMatchObject({ buscando: true, dica: false });
    await vi.advanceTimersByTimeAsync(ESPERA_DA_BUSCA_MS - 1);
    expect(chamadas).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamadas.map((c) => c.termo)).toEqual(["an"]);
  });

  it("typing quickly searches once, for the whole term, and leaves out the user himself", async () => {
    const { chamadas, busca } = montar();
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(100);
    busca.digitar(" ana ");
    await vi.advanceTimersByTimeAsync(ESPERA_DA_BUSCA_MS);
    expect(chamadas.map((c) => c.termo)).toEqual(["ana"]);
    chamadas[0].responder([{ id: "eu", name: "Eu" }, { id: "u1", name: "Ana" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(busca.estado()).toMatchObject({ buscando: false, nadaEncontrado: false });
    expect(busca.estado().resultados.map((u) => u.id)).toEqual(["u1"]);
  });

  it("going back to one character before the answer removes the spinner and ignores the answer", async () => {
    const { chamadas, busca } = montar();
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(ESPERA_DA_BUSCA_MS);
    busca.digitar("a");
    expect(busca.estado()).toMatchObject({ buscando: false, dica: true });
    chamadas[0].responder([{ id: "u1", name: "Ana" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(busca.estado()).toMatchObject({ resultados: [], dica: true });
  });

  it("an older answer arriving after a newer search started is ignored", async () => {
    const { chamadas, busca } = montar();
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(ESPERA_DA_BUSCA_MS);
    busca.digitar("bia");
    await vi.advanceTimersByTimeAsync(ESPERA_DA_BUSCA_MS);
    chamadas[0].responder([{ id: "u1", name: "Ana" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(busca.estado()).toMatchObject({ termo: "bia", buscando: true, resultados: [] });
    chamadas[1].falhar();
    await vi.advanceTimersByTimeAsync(0);
    expect(busca.estado()).toMatchObject({ buscando: false, resultados: [], nadaEncontrado: true });
  });
});
