// Numbers and names as the page writes them: durations, time spans, file sizes, initials, phone numbers.

const inteiro = (n: unknown) => (typeof n === "number" && Number.isFinite(n) ? n : 0);

export function formatarDuracao(milissegundos?: number | null): string {
  const total = Math.max(0, Math.round(inteiro(milissegundos) / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export function prazoPorExtenso(segundos: number): string {
  const s = inteiro(segundos);
  if (s < 60) {
    const n = Math.round(s);
    return n === 1 ? "1 segundo" : `${n} segundos`;
  }
  if (s < 3600) {
    const n = Math.round(s / 60);
    return n === 1 ? "1 minuto" : `${n} minutos`;
  }
  if (s <= 86_400) {
    const n = Math.round(s / 3600);
    return n === 1 ? "1 hora" : `${n} horas`;
  }
  const n = Math.round(s / 86_400);
  return n === 1 ? "1 dia" : `${n} dias`;
}

export function formatarTamanho(bytes?: number | null): string {
  const n = Math.max(0, inteiro(bytes));
  if (n < 1024) return `${n} B`;
  if (n < 1_048_576) return `${Math.round(n / 1024)} KB`;
  return `${(n / 1_048_576).toFixed(1).replace(".", ",")} MB`;
}

const palavras = (nome: unknown) => (typeof nome === "string" ? nome.split(/\s+/u).filter(Boolean) : []);
const primeiroCaractere = (p: string) => String.fromCodePoint(p.codePointAt(0)!);

export function iniciais(nome?: string | null): string {
  const p = palavras(nome);
  if (!p.length) return "?";
  const letras = p.length > 1 ? primeiroCaractere(p[0]) + primeiroCaractere(p[p.length - 1]) : primeiroCaractere(p[0]);
  return letras.toUpperCase();
}

export function primeiroNome(nome?: string | null): string {
  return palavras(nome)[0] ?? "Alguém";
}

export function semAcentos(texto?: string | null): string {
  return (texto ?? "").normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

export function formatarTelefone(texto?: string | null): string {
  const d = (texto ?? "").replace(/\D/g, "");
  if (!d) return "";
  if (d.startsWith("55") && (d.length === 12 || d.length === 13)) {
    return `+55 (${d.slice(2, 4)}) ${d.slice(4, -4)}-${d.slice(-4)}`;
  }
  return `+${d}`;
}

export function juntarNomes(lista?: readonly (string | null | undefined)[] | null): string {
  const nomes = (lista ?? []).filter((n): n is string => typeof n === "string" && n.length > 0);
  if (nomes.length <= 1) return nomes[0] ?? "";
  return `${nomes.slice(0, -1).join(", ")} e ${nomes[nomes.length - 1]}`;
}

export function nomeDaMidia(tipo?: string | null): string {
  return tipo === "VIDEO" ? "Vídeo" : tipo === "AUDIO" ? "Áudio" : "Foto";
}

// The parsed JSON value, or undefined for an absent, empty or malformed text.
export function lerJson(texto?: string | null): any {
  if (typeof texto !== "string" || !texto) return undefined;
  try {
    return JSON.parse(texto);
  } catch {
    return undefined;
  }
}
