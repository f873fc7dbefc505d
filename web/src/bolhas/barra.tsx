// `bolha-acoes`: the small bar over a bubble while the pointer is on it, and its reaction pickers (quick, full).
import { useState } from "react";
import { Girando, Icone } from "../componentes";
import { paletaDeEmojis } from "../compositor/regras";
import type { BotaoDaBarra, NomeDaAcao } from "./regras";

export interface PropsDaBarra {
  botoes: BotaoDaBarra[];
  rapidas: string[];
  maisEmojis: boolean;
  traduzindo: boolean;
  agir: (acao: NomeDaAcao) => void;
  reagir: (emoji: string) => void;
  traduzir: () => void;
}

type Seletor = "fechado" | "rapido" | "completo";

export function BarraDeAcoes({ botoes, rapidas, maisEmojis, traduzindo, agir, reagir, traduzir }: PropsDaBarra) {
  const [seletor, setSeletor] = useState<Seletor>("fechado");
  const escolher = (emoji: string) => {
    setSeletor("fechado");
    reagir(emoji);
  };

  let conteudo;
  if (seletor === "completo") {
    conteudo = (
      <div className="reacoes-completas">
        {paletaDeEmojis.map((e) => (
          <button key={e} type="button" className="reacao-opcao" onClick={() => escolher(e)}>
            {e}
          </button>
        ))}
      </div>
    );
  } else if (seletor === "rapido") {
    conteudo = (
      <>
        {rapidas.map((e) => (
          <button key={e} type="button" className="reacao-opcao" onClick={() => escolher(e)}>
            {e}
          </button>
        ))}
        {maisEmojis && (
          <button type="button" className="botao-icone" title="Mais emojis" aria-label="Mais emojis" onClick={() => setSeletor("completo")}>
            <Icone nome="mais" tamanho={16} />
          </button>
        )}
      </>
    );
  } else {
    conteudo = botoes.map((b) => {
      if (b.tipo === "reagir") {
        return (
          <button key="reagir" type="button" className="botao-icone" title="Reagir" aria-label="Reagir" onClick={() => setSeletor("rapido")}>
            <Icone nome="emoji" tamanho={16} />
          </button>
        );
      }
      if (b.tipo === "traduzir") {
        return (
          <button key="traduzir" type="button" className="botao-icone" title={b.rotulo} aria-label={b.rotulo} disabled={traduzindo} onClick={traduzir}>
            {traduzindo ? <Girando pequeno /> : <Icone nome="traduzir" tamanho={16} />}
          </button>
        );
      }
      return (
        <button key={b.acao} type="button" className="botao-icone" title={b.rotulo} aria-label={b.rotulo} onClick={() => agir(b.acao)}>
          <Icone nome={b.icone} tamanho={16} />
        </button>
      );
    });
  }

  return (
    <div className="bolha-acoes vidro" onMouseLeave={() => setSeletor("fechado")}>
      {conteudo}
    </div>
  );
}
