import { describe, expect, it } from "vitest";
import { dataCurta, diferencaEmDias, horaCurta, horaNaLista, rotuloDoDia, vistoPorUltimo } from "./datas";

// Local times: "now" is Thursday 17 December 2026, 10:30.
const agora = new Date(2026, 11, 17, 10, 30);
const dia = (d: number, h = 9, m = 5) => new Date(2026, 11, d, h, m);

describe("dates", () => {
  it("counts days on local midnights", () => {
    expect(diferencaEmDias(dia(17, 0, 1), agora)).toBe(0);
    expect(diferencaEmDias(dia(16, 23, 59), agora)).toBe(1);
    expect(diferencaEmDias(dia(18), agora)).toBe(-1);
    // Across a month and a possible summer-time change the count stays whole.
    expect(diferencaEmDias(new Date(2026, 2, 1, 12), new Date(2026, 3, 1, 12))).toBe(31);
  });

  it("writes short times and dates with two digits", () => {
    expect(horaCurta(dia(3, 7, 4))).toBe("07:04");
    expect(dataCurta(dia(3))).toBe("03/12/2026");
    expect(horaCurta("não é data")).toBe("");
  });

  it.each<[string, Date, string]>([
    ["today", dia(17), "Hoje"],
    ["yesterday", dia(16), "Ontem"],
    ["Monday three days ago", dia(14), "segunda-feira"],
    ["Saturday within the week", dia(12), "sábado"],
    ["Sunday", dia(13), "domingo"],
    ["a later day", dia(19), "sábado"],
    ["tomorrow", dia(18), "sexta-feira"],
    ["a week ago", dia(10), "10/12/2026"],
  ])("rotuloDoDia: %s", (_n, d, esperado) => expect(rotuloDoDia(d, agora)).toBe(esperado));

  it.each<[string, Date | null, string]>([
    ["none", null, ""],
    ["today", dia(17, 8, 0), "08:00"],
    ["later today or after", dia(20, 8, 0), "08:00"],
    ["yesterday", dia(16), "Ontem"],
    ["this week", dia(14), "segunda"],
    ["older", dia(1), "01/12/2026"],
  ])("horaNaLista: %s", (_n, d, esperado) => expect(horaNaLista(d, agora)).toBe(esperado));

  it.each<[string, Date | null, string | null]>([
    ["none", null, null],
    ["today", dia(17, 9, 41), "visto por último hoje às 09:41"],
    ["yesterday", dia(16, 22, 0), "visto por último ontem às 22:00"],
    ["older", dia(2), "visto por último em 02/12/2026"],
  ])("vistoPorUltimo: %s", (_n, d, esperado) => expect(vistoPorUltimo(d, agora)).toBe(esperado));

  it("reads ISO texts", () => {
    const iso = dia(16, 13, 15).toISOString();
    expect(horaNaLista(iso, agora)).toBe("Ontem");
    expect(horaCurta(iso)).toBe("13:15");
  });

  // These tests also run in a zone west of UTC, where midnight UTC falls on the previous local day.
  it.each<[string, (t: string) => string | null, string]>([
    ["2026-12-31", dataCurta, "31/12/2026"],
    ["2026-12-16", (t) => rotuloDoDia(t, agora), "Ontem"],
    ["2026-12-14", (t) => horaNaLista(t, agora), "segunda"],
    ["2026-12-17", (t) => vistoPorUltimo(t, agora), "visto por último hoje às 00:00"],
    ["2026-13-01", dataCurta, ""],
  ])("a date-only text %s is that local day", (t, f, esperado) => expect(f(t)).toBe(esperado));
});
