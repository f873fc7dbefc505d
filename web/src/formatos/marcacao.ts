// `marcacao`: the message markup parser (code blocks, inline markers, links, mentions) and `textoSemSpoiler`.
// Pure: the same text always gives the same segments.

export interface Estilo {
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  mono?: boolean;
  code?: boolean;
  spoiler?: boolean;
}
export type Bandeira = keyof Estilo;

export interface Trecho {
  kind: "text" | "link" | "mention";
  text: string;
  href?: string;
  style: Estilo;
}

export interface OpcoesDaMarcacao {
  mentionNames?: readonly string[];
}

const BANDEIRAS: Bandeira[] = ["bold", "italic", "strike", "mono", "code", "spoiler"];
const MARCADORES: Record<string, Bandeira> = { "*": "bold", _: "italic", "~": "strike", "`": "mono" };
const CERCA = "```";

const ePalavra = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);
const eBranco = (c: string | undefined) => c === undefined || /\s/u.test(c);
const eQuebra = (c: string | undefined) => c === "\n" || c === "\r";

const mesmoEstilo = (a: Estilo, b: Estilo) => BANDEIRAS.every((f) => !!a[f] === !!b[f]);
const com = (estilo: Estilo, f: Bandeira): Estilo => ({ ...estilo, [f]: true });

// Pass 1: fenced code blocks; the rest goes to the inline pass.
function blocos(texto: string, saida: Trecho[], emLinha: (pedaco: string) => void) {
  let i = 0;
  while (i < texto.length) {
    const abre = texto.indexOf(CERCA, i);
    const fecha = abre < 0 ? -1 : texto.indexOf(CERCA, abre + CERCA.length + 1);
    if (fecha < 0) break;
    if (abre > i) emLinha(texto.slice(i, abre));
    let dentro = texto.slice(abre + CERCA.length, fecha);
    if (dentro.startsWith("\r\n")) dentro = dentro.slice(2);
    else if (dentro.startsWith("\n")) dentro = dentro.slice(1);
    if (dentro.endsWith("\r\n")) dentro = dentro.slice(0, -2);
    else if (dentro.endsWith("\n")) dentro = dentro.slice(0, -1);
    if (dentro) saida.push({ kind: "text", text: dentro, style: { code: true, mono: true } });
    i = fecha + CERCA.length;
  }
  if (i < texto.length) emLinha(texto.slice(i));
}

// The first valid closing of a marker of `largura` characters whose opening ends at `depois`, or -1.
function fechamento(c: string[], marcador: string, depois: number): number {
  const largura = marcador.length;
  for (let j = depois + 1; j + largura <= c.length; j++) {
    if (eQuebra(c[j])) return -1;
    if (c.slice(j, j + largura).join("") !== marcador) continue;
    if (eBranco(c[j - 1]) || ePalavra(c[j + largura])) continue;
    return j;
  }
  return -1;
}

// Pass 2: inline markers over one piece (an array of code points) with the inherited style.
function emLinha(c: string[], estilo: Estilo, saida: Trecho[]) {
  let literal = "";
  const soltar = () => {
    if (literal) saida.push({ kind: "text", text: literal, style: estilo });
    literal = "";
  };
  let i = 0;
  while (i < c.length) {
    const ch = c[i];
    if (ch === "|" && c[i + 1] === "|" && !estilo.spoiler && !ePalavra(c[i - 1]) && !eBranco(c[i + 2]) && c[i + 2] !== "|") {
      const j = fechamento(c, "||", i + 2);
      if (j >= 0) {
        soltar();
        emLinha(c.slice(i + 2, j), com(estilo, "spoiler"), saida);
        i = j + 2;
        continue;
      }
    }
    const flag = MARCADORES[ch];
    if (flag && !estilo[flag] && !ePalavra(c[i - 1]) && !eBranco(c[i + 1]) && c[i + 1] !== ch) {
      const j = fechamento(c, ch, i + 1);
      if (j >= 0) {
        soltar();
        const dentro = c.slice(i + 1, j);
        if (flag === "mono") saida.push({ kind: "text", text: dentro.join(""), style: com(estilo, "mono") });
        else emLinha(dentro, com(estilo, flag), saida);
        i = j + 1;
        continue;
      }
    }
    literal += ch;
    i++;
  }
  soltar();
}

const LINK = /(?:https?:\/\/|www\.)[^\s<>"']+[^\s<>"'.,;:!?)\]]/giu;
const COM_ESQUEMA = /^https?:\/\//i;

interface Vao {
  inicio: number;
  fim: number;
  kind: "link" | "mention";
}

function mencoes(texto: string, nomes: string[]): Vao[] {
  const vaos: Vao[] = [];
  let i = texto.indexOf("@");
  while (i >= 0) {
    let fim = -1;
    if (!ePalavra(anterior(texto, i))) {
      for (const nome of nomes) {
        const trecho = texto.slice(i + 1, i + 1 + nome.length);
        if (trecho.length !== nome.length) continue;
        if (trecho.toLocaleLowerCase("pt-BR") !== nome.toLocaleLowerCase("pt-BR")) continue;
        if (ePalavra(seguinte(texto, i + 1 + nome.length))) continue;
        fim = i + 1 + nome.length;
        break;
      }
    }
    if (fim >= 0) vaos.push({ inicio: i, fim, kind: "mention" });
    i = texto.indexOf("@", fim >= 0 ? fim : i + 1);
  }
  return vaos;
}

// The code point before / at a UTF-16 index.
function anterior(t: string, i: number): string | undefined {
  if (i <= 0) return undefined;
  const baixo = t.charCodeAt(i - 1);
  if (baixo >= 0xdc00 && baixo <= 0xdfff && i >= 2) return t.slice(i - 2, i);
  return t[i - 1];
}
function seguinte(t: string, i: number): string | undefined {
  const cp = t.codePointAt(i);
  return cp === undefined ? undefined : String.fromCodePoint(cp);
}

// Pass 3: links and mentions inside one plain segment.
function ligacoes(seg: Trecho, nomes: string[], saida: Trecho[]) {
  const texto = seg.text;
  const vaos: Vao[] = [];
  for (const m of texto.matchAll(LINK)) vaos.push({ inicio: m.index!, fim: m.index! + m[0].length, kind: "link" });
  if (nomes.length) vaos.push(...mencoes(texto, nomes));
  vaos.sort((a, b) => a.inicio - b.inicio);
  let pos = 0;
  for (const v of vaos) {
    if (v.inicio < pos) continue; // starts inside an earlier span
    if (v.inicio > pos) saida.push({ kind: "text", text: texto.slice(pos, v.inicio), style: seg.style });
    const t = texto.slice(v.inicio, v.fim);
    if (v.kind === "link") saida.push({ kind: "link", text: t, href: COM_ESQUEMA.test(t) ? t : `https://${t}`, style: seg.style });
    else saida.push({ kind: "mention", text: t, style: seg.style });
    pos = v.fim;
  }
  if (pos < texto.length) saida.push({ kind: "text", text: pos ? texto.slice(pos) : texto, style: seg.style });
}

export function marcacao(texto: string | null | undefined, opcoes: OpcoesDaMarcacao = {}): Trecho[] {
  if (typeof texto !== "string" || !texto) return [];
  const nomes = (opcoes.mentionNames ?? [])
    .filter((n): n is string => typeof n === "string" && n.length > 0)
    .sort((a, b) => b.length - a.length);

  const estilizados: Trecho[] = [];
  blocos(texto, estilizados, (pedaco) => emLinha(Array.from(pedaco), {}, estilizados));

  const comLigacoes: Trecho[] = [];
  for (const s of estilizados) {
    if (s.style.mono || s.style.code) comLigacoes.push(s);
    else ligacoes(s, nomes, comLigacoes);
  }

  const juntos: Trecho[] = [];
  for (const s of comLigacoes) {
    const ultimo = juntos[juntos.length - 1];
    if (ultimo && ultimo.kind === "text" && s.kind === "text" && mesmoEstilo(ultimo.style, s.style)) {
      juntos[juntos.length - 1] = { ...ultimo, text: ultimo.text + s.text };
    } else juntos.push(s);
  }
  return juntos;
}

export const OCULTO = "▒▒▒▒▒";

export function textoSemSpoiler(texto: string | null | undefined): string {
  let saida = "";
  let emSpoiler = false;
  for (const s of marcacao(texto)) {
    if (s.style.spoiler) {
      if (!emSpoiler) saida += OCULTO;
      emSpoiler = true;
    } else {
      saida += s.text;
      emSpoiler = false;
    }
  }
  return saida;
}
