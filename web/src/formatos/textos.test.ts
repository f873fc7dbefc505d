import { describe, expect, it } from "vitest";
import {
  formatarDuracao, formatarTamanho, formatarTelefone, iniciais, juntarNomes, lerJson, nomeDaMidia,
  prazoPorExtenso, primeiroNome, semAcentos,
} from "./textos";
import { corDoAvatar, corDoNome, paletaDosAvatares, paletaDosNomes } from "./cores";
import { rotulosDasTeclas } from "./teclas";

describe("numbers", () => {
  it.each([
    [65_000, "1:05"], [3_725_000, "1:02:05"], [undefined, "0:00"], [-5000, "0:00"], [59_600, "1:00"], [NaN, "0:00"],
  ])("formatarDuracao(%s)", (ms, esperado) => expect(formatarDuracao(ms as number)).toBe(esperado));

  it.each([
    [1, "1 segundo"], [30, "30 segundos"], [0, "0 segundos"], [60, "1 minuto"], [90, "2 minutos"], [3600, "1 hora"],
    [86_400, "24 horas"], [86_401, "1 dia"], [604_800, "7 dias"],
  ])("prazoPorExtenso(%s)", (s, esperado) => expect(prazoPorExtenso(s)).toBe(esperado));

  it.each([
    [1023, "1023 B"], [1536, "2 KB"], [1_572_864, "1,5 MB"], [undefined, "0 B"], [-1, "0 B"], [1_048_576, "1,0 MB"],
  ])("formatarTamanho(%s)", (b, esperado) => expect(formatarTamanho(b as number)).toBe(esperado));
});

describe("names", () => {
  it.each([
    ["", "?"], ["   ", "?"], ["ana maria souza", "AS"], ["ana", "A"], [" élio  ", "É"], [null, "?"],
  ])("iniciais(%j)", (n, esperado) => expect(iniciais(n)).toBe(esperado));

  it.each([
    ["  Ana Maria ", "Ana"], ["", "Alguém"], [undefined, "Alguém"],
  ])("primeiroNome(%j)", (n, esperado) => expect(primeiroNome(n)).toBe(esperado));

  it.each([
    ["João", "joao"], ["JOÃO", "joao"], ["Ação Çedilha", "acao cedilha"],
  ])("semAcentos(%j)", (t, esperado) => expect(semAcentos(t)).toBe(esperado));

  it.each([
    ["+55 (11) 91234-5678", "+55 (11) 91234-5678"],
    ["551112345678", "+55 (11) 1234-5678"],
    ["1 (650) 555-0100", "+16505550100"],
    ["5511", "+5511"],
    ["sem números", ""],
  ])("formatarTelefone(%j)", (t, esperado) => expect(formatarTelefone(t)).toBe(esperado));

  it.each([
    [[], ""], [["Ana"], "Ana"], [["Ana", "Bia"], "Ana e Bia"], [["Ana", "", "Bia", "Caio"], "Ana, Bia e Caio"],
  ])("juntarNomes(%j)", (l, esperado) => expect(juntarNomes(l)).toBe(esperado));

  it.each([["VIDEO", "Vídeo"], ["AUDIO", "Áudio"], ["IMAGE", "Foto"], [undefined, "Foto"]])(
    "nomeDaMidia(%s)", (t, esperado) => expect(nomeDaMidia(t)).toBe(esperado));

  it.each([[undefined, undefined], ["", undefined], ["{x", undefined], ['{"a":1}', { a: 1 }], ["3", 3]])(
    "lerJson(%j)", (t, esperado) => expect(lerJson(t)).toEqual(esperado));
});

describe("colour hashes", () => {
  it("hashes a key over its code points modulo 2^32", () => {
    // "ab": 97*31 + 98 = 3105 -> 3105 % 8 = 1
    expect(corDoNome("ab")).toBe(paletaDosNomes[1]);
    expect(corDoNome(undefined)).toBe(paletaDosNomes[0]);
    // A long key overflows 32 bits; the result stays a palette entry and is stable.
    const longa = "x".repeat(200);
    expect(paletaDosNomes).toContain(corDoNome(longa));
    expect(corDoNome(longa)).toBe(corDoNome(longa));
  });

  it("hashes a trimmed name modulo 9973, '?' for none", () => {
    // "?" = 63 -> 63 % 7 = 0; "Ana": ((65*31+110)*31+97) % 9973 = 65972 % 9973 = 6134 -> 6134 % 7 = 2
    expect(corDoAvatar("")).toBe(paletaDosAvatares[0]);
    expect(corDoAvatar("  ")).toBe(corDoAvatar("?"));
    expect(corDoAvatar(" Ana ")).toBe(paletaDosAvatares[2]);
  });
});

describe("shortcut labels", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "⌘", "⌥"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Ctrl+", "Alt+"],
  ])("%s", (ua, c, o) => expect(rotulosDasTeclas(ua)).toEqual({ comando: c, opcao: o }));
});
