// Single flight with a re-run flag: one run at a time; a request while a run is going makes it do one more
// pass once the current pass ends (however many requests came), and answers that same run's promise.
//
// The run itself is the caller's (`corrida`): it wraps whatever must happen once per run around
// `emPassadas(passada, seguir)`, which repeats `passada` while a request came in during the last pass and
// `seguir()` holds. The flag is cleared as each pass starts; a pass that first waits (spacing, say) calls
// `aPartirDaqui()` once its real work starts, so that requests made while it waited are its own.
export type Passada = (aPartirDaqui: () => void) => Promise<void>;
export type EmPassadas = (passada: Passada, seguir?: () => boolean) => Promise<void>;

export interface VooUnico {
  // Starts a run, or asks the running one for one more pass; answers the run's promise.
  pedir(): Promise<void>;
  // The running run ends after its current pass, whatever was asked before (later requests count again).
  bastaEsta(): void;
  // Whether a request came during the current pass and is still to be run (a pass that failed leaves it so).
  pedidoPendente(): boolean;
  emVoo(): boolean;
}

export function vooUnico(corrida: (emPassadas: EmPassadas) => Promise<void>): VooUnico {
  let emCurso: Promise<void> | null = null;
  let deNovo = false;

  const emPassadas: EmPassadas = async (passada, seguir = () => true) => {
    const aPartirDaqui = () => {
      deNovo = false;
    };
    do {
      deNovo = false;
      await passada(aPartirDaqui);
    } while (deNovo && seguir());
  };

  return {
    pedir() {
      if (emCurso) {
        deNovo = true;
        return emCurso;
      }
      deNovo = false;
      const vez = (async () => {
        try {
          await corrida(emPassadas);
        } finally {
          emCurso = null;
        }
      })();
      // The run's `finally` comes at the earliest after its first await, so this is never left behind.
      emCurso = vez;
      return vez;
    },
    bastaEsta() {
      deNovo = false;
    },
    pedidoPendente: () => deNovo,
    emVoo: () => emCurso !== null,
  };
}
