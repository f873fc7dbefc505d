// `conversa`: the conversation view in the main window's middle column. Placeholder until the view is built;
// the main window mounts it afresh for each conversation id.
import type { Conversa as RegistroDaConversa } from "../../nativo";

export interface PropsDaConversa {
  conversa: RegistroDaConversa;
  painelAberto: boolean;
  alternarPainel: () => void;
}

export function Conversa(_props: PropsDaConversa) {
  return null;
}
