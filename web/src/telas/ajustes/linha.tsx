// `linhaDeAjuste`: a settings row with an icon, a bold title over its explanation, and a switch. The title names
// the control and the explanation describes it, so that a screen reader reads them apart.
import { useId, type ReactNode } from "react";
import { Icone, type NomeDoIcone } from "../../componentes";

export interface PropsDaLinha {
  icone: NomeDoIcone;
  titulo: string;
  explicacao: ReactNode;
  ligada: boolean;
  desativada?: boolean;
  mudar: (valor: boolean) => void;
}

export function LinhaDeAjuste({ icone, titulo, explicacao, ligada, desativada = false, mudar }: PropsDaLinha) {
  const id = useId();
  return (
    <label className={`ajuste${desativada ? " desativado" : ""}`}>
      <span className="ajuste-icone"><Icone nome={icone} tamanho={18} /></span>
      <span className="ajuste-textos">
        <strong id={`${id}-t`}>{titulo}</strong>
        <span id={`${id}-e`}>{explicacao}</span>
      </span>
      <input type="checkbox" role="switch" className="chave" checked={ligada} disabled={desativada}
        aria-labelledby={`${id}-t`} aria-describedby={`${id}-e`} onChange={(e) => mudar(e.currentTarget.checked)} />
    </label>
  );
}

// A row that acts when clicked, with the same look.
export function BotaoDeAjuste({ icone, titulo, explicacao, desativado = false, classe, fazer, fim }: {
  icone: NomeDoIcone;
  titulo: string;
  explicacao: ReactNode;
  desativado?: boolean;
  classe?: string;
  fazer: () => void;
  fim?: ReactNode;
}) {
  const id = useId();
  return (
    <button type="button" className={`ajuste ajuste-botao${classe ? ` ${classe}` : ""}${desativado ? " desativado" : ""}`}
      disabled={desativado} onClick={fazer} aria-labelledby={`${id}-t`} aria-describedby={`${id}-e`}>
      <span className="ajuste-icone"><Icone nome={icone} tamanho={18} /></span>
      <span className="ajuste-textos">
        <strong id={`${id}-t`}>{titulo}</strong>
        <span id={`${id}-e`}>{explicacao}</span>
      </span>
      {fim}
    </button>
  );
}
