// A test reporter that writes only the failed cases, each with its error, so that the end of a long run's log
// says why it failed even when a log viewer keeps only its first and last lines.
import { inspect } from "node:util";

export default async function* relatoDeFalhas(fonte) {
  for await (const evento of fonte) {
    if (evento.type !== "test:fail") continue;
    const { name, file, details } = evento.data;
    // A suite fails with its cases; the cases say why.
    if (details?.type === "suite") continue;
    const erro = details?.error?.cause ?? details?.error;
    yield `not ok - ${name}${file ? ` (${file})` : ""}\n${inspect(erro, { depth: 4 }).replace(/^/gm, "  ")}\n`;
  }
}
