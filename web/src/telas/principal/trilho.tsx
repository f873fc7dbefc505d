// `trilho`: the left rail with the logo, the two views, the phone-history request, the settings and the user.
import { Avatar } from "../../componentes/avatar";
import { Icone } from "../../componentes/icones";
import { useGeral } from "../../estado/geral";
import { teclaComando } from "../../formatos";
import { regiaoDeArraste } from "../../shell";
import { rotuloDoContador } from "./lista.logica";

export interface PropsDoTrilho {
  arquivadas: boolean;
  naoLidas: number;
  aoConversas: () => void;
  aoArquivadas: () => void;
  aoTrazerHistorico: () => void;
  aoAjustes: () => void;
}

// The "Conversas" button's name as read aloud: the badge's count with it, since the badge itself is only drawn.
export function nomeDoBotaoConversas(naoLidas: number): string {
  if (naoLidas <= 0) return "Conversas";
  return naoLidas === 1 ? "Conversas, 1 com mensagens não lidas" : `Conversas, ${rotuloDoContador(naoLidas)} com mensagens não lidas`;
}

export function Trilho({ arquivadas, naoLidas, aoConversas, aoArquivadas, aoTrazerHistorico, aoAjustes }: PropsDoTrilho) {
  const eu = useGeral((e) => e.eu);
  return (
    <nav className="trilho" {...regiaoDeArraste}>
      <img className="trilho-logo" src="/logo.png" alt="Quorla" width={38} height={38} draggable={false} />
      <button
        type="button"
        className={`trilho-botao${arquivadas ? "" : " ativo"}`}
        title="Conversas"
        aria-label={nomeDoBotaoConversas(naoLidas)}
        aria-pressed={!arquivadas}
        onClick={aoConversas}
      >
        <Icone nome="conversas" tamanho={22} />
        {naoLidas > 0 && (
          <span className="trilho-selo" aria-hidden="true">
            {rotuloDoContador(naoLidas)}
          </span>
        )}
      </button>
      <button
        type="button"
        className={`trilho-botao${arquivadas ? " ativo" : ""}`}
        title="Arquivadas"
        aria-label="Arquivadas"
        aria-pressed={arquivadas}
        onClick={aoArquivadas}
      >
        <Icone nome="arquivo" tamanho={22} />
      </button>
      <div className="trilho-espaco" {...regiaoDeArraste} />
      <button
        type="button"
        className="trilho-botao"
        title="Trazer conversas do celular"
        aria-label="Trazer conversas do celular"
        onClick={aoTrazerHistorico}
      >
        <Icone nome="celular" tamanho={22} />
      </button>
      <button
        type="button"
        className="trilho-botao"
        title={`Configurações (${teclaComando},)`}
        aria-label={`Configurações (${teclaComando},)`}
        onClick={aoAjustes}
      >
        <Icone nome="ajustes" tamanho={22} />
      </button>
      <button type="button" className="trilho-eu" title={eu?.name ?? ""} aria-label={eu?.name ?? ""} onClick={aoAjustes}>
        <Avatar nome={eu?.name} url={eu?.avatarUrl} tamanho={34} />
      </button>
    </nav>
  );
}
