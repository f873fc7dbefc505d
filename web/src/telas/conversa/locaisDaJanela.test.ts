import { describe, expect, it } from "vitest";
import type { Mensagem, MidiaLocal } from "../../nativo";
import { FOLGA, locaisDaJanela } from "./locaisDaJanela";

const copia = (n: string): MidiaLocal => ({ arquivo: `/m/${n}.png`, miniatura: null }) as MidiaLocal;
const comAnexos = (id: number, ...anexos: (string | number)[]) =>
  ({ id, key: `k${id}`, attachments: anexos.map((a) => ({ id: a })) }) as unknown as Mensagem;

describe("locaisDaJanela", () => {
  it("keeps the copies of the held messages' attachments and drops those of messages let go", () => {
    const locais = { a: copia("a"), b: copia("b"), "7": copia("7") };
    const r = locaisDaJanela(locais, [comAnexos(2, "b"), { id: 3, key: "k3" } as Mensagem, comAnexos(4, 7)], 0);
    expect(r).toEqual({ b: locais.b, "7": locais["7"] });
    expect(r.b).toBe(locais.b);
  });

  it("answers the same object while no more than FOLGA would go, so that the rows are not drawn again", () => {
    const locais = { a: copia("a") };
    expect(locaisDaJanela(locais, [comAnexos(1, "a", "z")], 0)).toBe(locais);
    const vazio = {};
    expect(locaisDaJanela(vazio, [], 0)).toBe(vazio);
    // FOLGA + 1 copies of messages let go: all of them go.
    const muitas = Object.fromEntries(Array.from({ length: FOLGA + 2 }, (_, i) => [`v${i}`, copia(`v${i}`)]));
    expect(locaisDaJanela({ ...muitas, a: locais.a }, [comAnexos(1, "a"), comAnexos(2, "v0")])).toEqual({ a: locais.a, v0: muitas.v0 });
    // FOLGA of them stay for now.
    delete muitas.v0;
    delete muitas.v1;
    expect(locaisDaJanela(muitas, [])).toBe(muitas);
  });
});
