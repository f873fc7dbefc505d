// `linhaDeAjuste`: a settings row with an icon, a bold title over its explanation, and a switch.
import type { ReactNode } from "react";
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
  return (
    <label className={`ajuste${desativada ? " desativado" : ""}`}>
      <span className="ajuste-icone"><Icone nome={icone} tamanho={18} /></span>
      <span className="ajuste-textos">
        <strong>{titulo}</strong>
        <span>{explicacao}</span>
      </span>
      <input type="checkbox" className="chave" checked={ligada} disabled={desativada}
        onChange={(e) => mudar(e.currentTarget.checked)} />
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
  return (
    <button type="button" className={`ajuste ajuste-botao${classe ? ` ${classe}` : ""}${desativado ? " desativado" : ""}`}
      disabled={desativado} onClick={fazer}>
      <span className="ajuste-icone"><Icone nome={icone} tamanho={18} /></span>
      <span className="ajuste-textos">
        <strong>{titulo}</strong>
        <span>{explicacao}</span>
      </span>
      {fim}
    </button>
  );
}
