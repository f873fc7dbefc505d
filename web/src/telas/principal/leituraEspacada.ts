// Re-reads something whenever it is told that it changed, one read at a time, with reads in a burst of changes
// starting at least `espacoMs` apart: each read of the conversation list reads and draws the whole list, and a
// long sync changes it on every page. A change after a quiet spell is read at once; the last change is always
// read; `parar` drops what comes after.
export interface LeituraEspacada {
  mudou(): void;
  parar(): void;
}

export function leituraEspacada<T>(ler: () => Promise<T>, aplicar: (v: T) => void, espacoMs: number): LeituraEspacada {
  let pedidas = 0;
  let lidas = 0;
  let lendo = false;
  let vivo = true;
  let inicio = -Infinity;

  async function laco(): Promise<void> {
    lendo = true;
    while (vivo && lidas !== pedidas) {
      const falta = inicio + espacoMs - performance.now();
      if (falta > 0) await new Promise((ok) => setTimeout(ok, falta));
      if (!vivo) break;
      inicio = performance.now();
      const alvo = pedidas;
      try {
        const v = await ler();
        if (vivo) aplicar(v);
      } catch {
        // what is shown stays
      }
      lidas = alvo;
    }
    lendo = false;
  }

  return {
    mudou() {
      pedidas += 1;
      if (!lendo) void laco();
    },
    parar() {
      vivo = false;
    },
  };
}
