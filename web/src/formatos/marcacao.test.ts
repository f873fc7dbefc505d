import { describe, expect, it } from "vitest";
import { marcacao, textoSemSpoiler, type Trecho } from "./marcacao";

// A compact picture of segments: text with its flags, e.g. "a[bold]".
const ver = (ts: Trecho[]) =>
  ts.map((t) => {
    const f = Object.keys(t.style).filter((k) => (t.style as any)[k]).sort().join(",");
    const tipo = t.kind === "text" ? "" : `${t.kind}:`;
    const href = t.href ? `->${t.href}` : "";
    return `${tipo}${t.text}${href}${f ? `[${f}]` : ""}`;
  });

describe("marcacao: inline markers", () => {
  it.each([
    ["*negrito*", ["negrito[bold]"]],
    ["a*b*c", ["a*b*c"]],
    ["*negrito*texto", ["*negrito*texto"]],
    ["* a*", ["* a*"]],
    ["*a *", ["*a *"]],
    ["*a*", ["a[bold]"]],
    ["**", ["**"]],
    ["_*ambos*_", ["ambos[bold,italic]"]],
    ["`*x*`", ["*x*[mono]"]],
    ["~riscado~ e _itálico_", ["riscado[strike]", " e ", "itálico[italic]"]],
    ["*abre\nfecha*", ["*abre\nfecha*"]],
    ["*a *b*", ["a *b[bold]"]],
    ["*um* _dois_", ["um[bold]", " ", "dois[italic]"]],
    ["**dentro**", ["*", "dentro[bold]", "*"]],
    ["(*x*)", ["(", "x[bold]", ")"]],
    ["palavra_com_sublinhado", ["palavra_com_sublinhado"]],
    ["*ação*", ["ação[bold]"]],
  ])("%j", (texto, esperado) => {
    expect(ver(marcacao(texto))).toEqual(esperado);
  });
});

describe("marcacao: spoilers", () => {
  it.each([
    ["||segredo||", ["segredo[spoiler]"]],
    ["||*forte* e fraco||", ["forte[bold,spoiler]", " e fraco[spoiler]"]],
    ["|| x||", ["|| x||"]],
    ["a||b||", ["a||b||"]],
    ["||a\nb||", ["||a\nb||"]],
  ])("%j", (texto, esperado) => {
    expect(ver(marcacao(texto))).toEqual(esperado);
  });

  it.each([
    ["oi ||segredo|| e ||mais||", "oi ▒▒▒▒▒ e ▒▒▒▒▒"],
    ["||*forte* e fraco|| fim", "▒▒▒▒▒ fim"],
    ["*negrito* _a_", "negrito a"],
    ["", ""],
  ])("textoSemSpoiler %j", (texto, esperado) => {
    expect(textoSemSpoiler(texto)).toBe(esperado);
  });
});

describe("marcacao: code blocks", () => {
  it.each([
    ["```\nlinha *1*\nlinha 2\n```", ["linha *1*\nlinha 2[code,mono]"]],
    ["antes ```x``` depois", ["antes ", "x[code,mono]", " depois"]],
    ["```\n\nduas\n\n```", ["\nduas\n[code,mono]"]],
    ["``````", ["``````"]],
    ["```sem fim", ["```sem fim"]],
    ["```www.exemplo.com```", ["www.exemplo.com[code,mono]"]],
  ])("%j", (texto, esperado) => {
    expect(ver(marcacao(texto))).toEqual(esperado);
  });
});

describe("marcacao: links", () => {
  it.each([
    ["veja https://exemplo.com.", ["veja ", "link:https://exemplo.com->https://exemplo.com", "."]],
    ["www.exemplo.com/a", ["link:www.exemplo.com/a->https://www.exemplo.com/a"]],
    ["HTTPS://Exemplo.com", ["link:HTTPS://Exemplo.com->HTTPS://Exemplo.com"]],
    ["http://a", ["http://a"]],
    ["http://ab", ["link:http://ab->http://ab"]],
    ["(https://x.y/z)!", ["(", "link:https://x.y/z->https://x.y/z", ")!"]],
    ["*https://x.io*", ["link:https://x.io->https://x.io[bold]"]],
    ["`https://x.io`", ["https://x.io[mono]"]],
    ['"https://x.io/a"b', ['"', "link:https://x.io/a->https://x.io/a", '"b']],
  ])("%j", (texto, esperado) => {
    expect(ver(marcacao(texto))).toEqual(esperado);
  });
});

describe("marcacao: mentions", () => {
  const mentionNames = ["Ana", "Ana Maria", ""];
  it.each([
    ["oi @ana maria!", ["oi ", "mention:@ana maria", "!"]],
    ["oi @Ana, tudo?", ["oi ", "mention:@Ana", ", tudo?"]],
    ["ana@ana.com", ["ana@ana.com"]],
    ["@Anabela", ["@Anabela"]],
    ["@Bruno", ["@Bruno"]],
    ["https://x.io/@Ana", ["link:https://x.io/@Ana->https://x.io/@Ana"]],
    ["*@Ana*", ["mention:@Ana[bold]"]],
  ])("%j", (texto, esperado) => {
    expect(ver(marcacao(texto, { mentionNames }))).toEqual(esperado);
  });

  it("makes no mentions without names", () => {
    expect(ver(marcacao("oi @Ana"))).toEqual(["oi @Ana"]);
  });
});
