// Re-reads something whenever it is told that it changed, one read at a time, with reads in a burst of changes
// starting at least `espacoMs` apart: each read of the conversation list reads and draws the whole list, and a
// long sync changes it on every page. A change after a quiet spell is read at once; the last change is always
// read; `semEspera` reads a change waiting for its turn, and the next one, at once (the burst is over);
// `parar` drops what comes after.
import { vooUnico } from "../../apoio/vooUnico";

export interface LeituraEspacada {
  mudou(): void;
  semEspera(): void;
  parar(): void;
}

export function leituraEspacada<T>(ler: () => Promise<T>, aplicar: (v: T) => void, espacoMs: number): LeituraEspacada {
  let vivo = true;
  let inicio = -Infinity;
  let acordar: (() => void) | null = null;

  const voo = vooUnico((emPassadas) =>
    emPassadas(
      async (aPartirDaqui) => {
        if (!vivo) return;
        const falta = inicio + espacoMs - performance.now();
        if (falta > 0) {
          await new Promise<void>((ok) => {
            const relogio = setTimeout(ok, falta);
            acordar = () => (clearTimeout(relogio), ok());
          });
          acordar = null;
        }
        if (!vivo) return;
        aPartirDaqui(); // changes until now are all read by this read
        inicio = performance.now();
        try {
          const v = await ler();
          if (vivo) aplicar(v);
        } catch {
          // what is shown stays
        }
      },
      () => vivo,
    ),
  );

  return {
    mudou() {
      void voo.pedir();
    },
    semEspera() {
      inicio = -Infinity;
      acordar?.();
    },
    parar() {
      vivo = false;
    },
  };
}
