// Properties of the markup parser and the previews on arbitrary Unicode (fast-check): texts built from the
// characters the rules react to, mixed with any code point and lone surrogates.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { Mensagem } from "../nativo";
import { marcacao, textoSemSpoiler, type Trecho } from "./marcacao";
import { previaDaMensagem, previaNaLista } from "./previas";

const MARCAS = new Set(["*", "_", "~", "`", "|"]);
const QUEBRAS = new Set(["\n", "\r"]);

const unidade = fc.oneof(
  { weight: 6, arbitrary: fc.constantFrom("*", "_", "~", "`", "|", "```", "||", " ", "\n", "\r\n", "\t", "@", ".", ")", "!") },
  { weight: 4, arbitrary: fc.constantFrom("a", "Z", "é", "7", "ç", "日", "😀", "\u00a0", "\u2028", "ana", "Ana Maria", "İ") },
  { weight: 2, arbitrary: fc.constantFrom("http://", "HTTPS://", "www.", "x.com", "/a?b=1", "<", ">", '"', "'") },
  { weight: 3, arbitrary: fc.string({ unit: "binary", maxLength: 3 }) },
  { weight: 1, arbitrary: fc.integer({ min: 0xd800, max: 0xdfff }).map((u) => String.fromCharCode(u)) },
  { weight: 2, arbitrary: fc.constantFrom("@ana", "@Ana Maria", "@ANA MARIA!", "@İlkay", "@日本", "a@ana") },
  {
    weight: 4,
    arbitrary: fc
      .tuple(fc.constantFrom("*", "_", "~", "`", "||", "```"), fc.constantFrom("a", "forte", "é b", "x*y", "||s||", "_i_", "www.a.b", "\n"))
      .map(([m, w]) => m + w + m),
  },
);
const texto = fc.array(unidade, { maxLength: 40 }).map((partes) => partes.join(""));
const nomes = fc.array(fc.oneof(fc.constantFrom("Ana", "Ana Maria", "ana", "", "İlkay", "日本"), fc.string({ maxLength: 6 })), {
  maxLength: 4,
});

// The shown text is the input less some markers and the line breaks at code fences: walking the input, each
// character either is the next one shown or is one the parser may drop. Matching greedily is exact here,
// since a dropped character that equals the next shown one can trade places with it. Compared by UTF-16
// unit: two segments may end and start with the halves of one surrogate pair.
function soTirouMarcas(entrada: string, mostrado: string): boolean {
  const e = entrada.split("");
  const m = mostrado.split("");
  let j = 0;
  for (const c of e) {
    if (j < m.length && c === m[j]) j++;
    else if (!MARCAS.has(c) && !QUEBRAS.has(c)) return false;
  }
  return j === m.length;
}

const juntar = (ts: Trecho[]) => ts.map((t) => t.text).join("");
const FLAGS = ["bold", "italic", "strike", "mono", "code", "spoiler"] as const;
const mesmoEstilo = (a: Trecho, b: Trecho) => FLAGS.every((f) => !!a.style[f] === !!b.style[f]);

describe("marcacao on arbitrary text", () => {
  it("shows the input less markers, with no empty segment and links and mentions as written", () => {
    fc.assert(
      fc.property(texto, nomes, (t, mentionNames) => {
        const ts = marcacao(t, { mentionNames });
        expect(soTirouMarcas(t, juntar(ts))).toBe(true);
        const semMarcas = !t.split("").some((c) => MARCAS.has(c));
        if (semMarcas) expect(juntar(ts)).toBe(t);
        ts.forEach((s, i) => {
          expect(s.text).not.toBe("");
          if (i > 0 && s.kind === "text" && ts[i - 1].kind === "text") expect(mesmoEstilo(s, ts[i - 1])).toBe(false);
          if (s.kind === "link") {
            expect(t).toContain(s.text);
            expect(s.style.mono || s.style.code).toBeFalsy();
            expect(s.text).toMatch(/^(https?:\/\/|www\.)\S{2,}$/iu);
            expect(s.href === s.text || s.href === `https://${s.text}`).toBe(true);
          }
          if (s.kind === "mention") {
            const nome = s.text.slice(1).toLocaleLowerCase("pt-BR");
            expect(s.text[0]).toBe("@");
            expect(mentionNames.some((n) => n && n.toLocaleLowerCase("pt-BR") === nome)).toBe(true);
          }
        });
        expect(marcacao(t, { mentionNames })).toEqual(ts);
      }),
      { numRuns: 3000 },
    );
  });

  it("hides spoilers only: without a spoiler the preview text is the segments' text", () => {
    fc.assert(
      fc.property(texto, (t) => {
        const ts = marcacao(t);
        const s = textoSemSpoiler(t);
        if (!ts.some((x) => x.style.spoiler)) expect(s).toBe(juntar(ts));
        else expect(s).toContain("▒▒▒▒▒");
      }),
      { numRuns: 1000 },
    );
  });
});

const TIPOS = ["TEXT", "IMAGE", "VIDEO", "AUDIO", "DOCUMENT", "LOCATION", "STICKER", "CONTACT", "POLL", "SYSTEM", "OUTRO"];
const conteudoJson = fc.oneof(
  texto,
  fc.json(),
  fc
    .record(
      {
        event: fc.constantFrom("CALL", "GROUP_CREATED", "MEMBER_ADDED", "TTL_CHANGED", "SETTINGS_CHANGED", "MESSAGE_PINNED", "X"),
        actorId: fc.constantFrom("eu", "outro"),
        actorName: fc.anything(),
        targetIds: fc.anything(),
        targetNames: fc.anything(),
        value: fc.oneof(fc.anything(), fc.json(), fc.constantFrom("forum:true", "slowModeSeconds:30")),
      },
      { requiredKeys: ["event"] },
    )
    .map((o) => JSON.stringify(o)),
);
const mensagem = fc.record(
  {
    type: fc.oneof(fc.constantFrom(...TIPOS), fc.anything()),
    content: fc.oneof(conteudoJson, fc.anything()),
    attachments: fc.oneof(fc.array(fc.record({ durationMs: fc.anything(), fileName: fc.anything() })), fc.anything()),
    meta: fc.anything(),
    live: fc.anything(),
    sticker: fc.anything(),
    deletedAt: fc.anything(),
    unavailable: fc.anything(),
    viewOnce: fc.anything(),
    senderId: fc.constantFrom("eu", "outro", null),
    senderName: fc.anything(),
    id: fc.oneof(fc.integer(), fc.constant(null)),
  },
  { requiredKeys: [] },
);

describe("previews of arbitrary messages", () => {
  it("never throw; a text message reads as one trimmed line", () => {
    fc.assert(
      fc.property(mensagem, fc.constantFrom("DIRECT", "GROUP", "CHANNEL", null), (m, tipo) => {
        const previa = previaDaMensagem(m as Mensagem, "eu");
        expect(typeof previa).toBe("string");
        expect(typeof previaNaLista(m as Mensagem, tipo, "eu")).toBe("string");
        if (m.type === "TEXT" && !m.deletedAt && !m.unavailable && !m.viewOnce) {
          expect(previa).not.toMatch(/\s\s|^\s|\s$|\n/u);
        }
      }),
      { numRuns: 2000 },
    );
  });
});
