// `painel`: the info panel beside the conversation view. Placeholder until the panel is built.
import type { Conversa } from "../../nativo";

export interface PropsDoPainel {
  conversa: Conversa;
  fechar: () => void;
}

export function Painel(_props: PropsDoPainel) {
  return null;
}
