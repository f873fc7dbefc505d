// The search of "Nova conversa": 280 ms after the last change a term of two or more characters is searched;
// each change cancels the pending search and makes the answer of an older one ignored.
import type { Usuario } from "../../nativo";

export const ESPERA_DA_BUSCA_MS = 280;

export interface EstadoDaBusca {
  termo: string; // trimmed
  resultados: Usuario[];
  buscando: boolean;
  dica: boolean; // the term is shorter than 2 characters
  nadaEncontrado: boolean;
}

export interface BuscaDeUsuarios {
  digitar(texto: string): void;
  estado(): EstadoDaBusca;
  encerrar(): void;
}

export function criarBuscaDeUsuarios(opcoes: {
  buscar: (termo: string) => Promise<{ users?: Usuario[] } | null | undefined>;
  eu: () => string;
  aoMudar: (estado: EstadoDaBusca) => void;
}): BuscaDeUsuarios {
  let estado: EstadoDaBusca = { termo: "", resultados: [], buscando: false, dica: true, nadaEncontrado: false };
  let geracao = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const mudar = (parcial: Partial<EstadoDaBusca>) => {
    estado = { ...estado, ...parcial };
    estado.nadaEncontrado = !estado.dica && !estado.buscando && estado.resultados.length === 0;
    opcoes.aoMudar(estado);
  };

  const cancelar = () => {
    geracao++;
    if (timer) clearTimeout(timer);
    timer = null;
  };

  return {
    digitar(texto) {
      cancelar();
      const termo = texto.trim();
      if (termo.length < 2) {
        mudar({ termo, resultados: [], buscando: false, dica: true });
        return;
      }
      const minha = geracao;
      mudar({ termo, buscando: true, dica: false });
      timer = setTimeout(async () => {
        timer = null;
        let resultados: Usuario[] = [];
        try {
          const r = await opcoes.buscar(termo);
          const eu = opcoes.eu();
          resultados = (Array.isArray(r?.users) ? r!.users : []).filter((u) => u && u.id !== eu);
        } catch {
          resultados = [];
        }
        if (minha !== geracao) return;
        mudar({ resultados, buscando: false });
      }, ESPERA_DA_BUSCA_MS);
    },
    estado: () => estado,
    encerrar: cancelar,
  };
}
