// Dates and times in the computer's local time zone: day differences, day labels, list times, "visto por último".

// An ISO-8601 text, epoch milliseconds or a Date; anything else reads as no instant.
export type Instante = unknown;

export const DIAS_DA_SEMANA = ["domingo", "segunda", "terça", "quarta", "quinta", "sexta", "sábado"] as const;

const SO_DATA = /^(\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;

// The instant as a Date, or null when absent or unreadable. A date-only text is that day's local midnight
// (Date would read it as midnight UTC, the previous day west of UTC).
export function lerInstante(instante: Instante): Date | null {
  let d: Date;
  const soData = typeof instante === "string" ? SO_DATA.exec(instante) : null;
  if (instante instanceof Date) d = instante;
  else if (soData) d = new Date(Number(soData[1]), Number(soData[2]) - 1, Number(soData[3]));
  else if ((typeof instante === "string" && instante) || typeof instante === "number") d = new Date(instante);
  else return null;
  return Number.isNaN(d.getTime()) ? null : d;
}

const meiaNoite = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
const dois = (n: number) => String(n).padStart(2, "0");

// Whole days from the day of `data` to the day of `agora`, counted on local midnights (summer time cannot shift it).
export function diferencaEmDias(data: Instante, agora: Instante = new Date()): number {
  const a = lerInstante(data);
  const b = lerInstante(agora);
  if (!a || !b) return 0;
  return Math.round((meiaNoite(b) - meiaNoite(a)) / 86_400_000);
}

export function horaCurta(data: Instante): string {
  const d = lerInstante(data);
  return d ? `${dois(d.getHours())}:${dois(d.getMinutes())}` : "";
}

export function dataCurta(data: Instante): string {
  const d = lerInstante(data);
  return d ? `${dois(d.getDate())}/${dois(d.getMonth() + 1)}/${d.getFullYear()}` : "";
}

export function rotuloDoDia(instante: Instante, agora: Instante = new Date()): string {
  const d = lerInstante(instante);
  if (!d) return "";
  const dias = diferencaEmDias(d, agora);
  if (dias === 0) return "Hoje";
  if (dias === 1) return "Ontem";
  if (dias < 7) {
    const dia = d.getDay();
    return dia === 0 || dia === 6 ? DIAS_DA_SEMANA[dia] : `${DIAS_DA_SEMANA[dia]}-feira`;
  }
  return dataCurta(d);
}

export function horaNaLista(instante: Instante, agora: Instante = new Date()): string {
  const d = lerInstante(instante);
  if (!d) return "";
  const dias = diferencaEmDias(d, agora);
  if (dias <= 0) return horaCurta(d);
  if (dias === 1) return "Ontem";
  if (dias < 7) return DIAS_DA_SEMANA[d.getDay()];
  return dataCurta(d);
}

// Null without an instant: the caller shows its own fallback.
export function vistoPorUltimo(instante: Instante, agora: Instante = new Date()): string | null {
  const d = lerInstante(instante);
  if (!d) return null;
  const dias = diferencaEmDias(d, agora);
  if (dias <= 0) return `visto por último hoje às ${horaCurta(d)}`;
  if (dias === 1) return `visto por último ontem às ${horaCurta(d)}`;
  return `visto por último em ${dataCurta(d)}`;
}
