// `bolha-acoes`: the small bar over a bubble while the pointer is on it, and its reaction pickers (quick, full).
import { useEffect, useRef, useState } from "react";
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
  const barra = useRef<HTMLDivElement>(null);
  // The button that opened a picker goes away with it: the focus moves to the picker's first choice, and
  // after a choice back to the message row, so that it never falls to the page.
  const doTeclado = useRef(false);
  useEffect(() => {
    if (seletor === "fechado" || !doTeclado.current) return;
    const focar = () => barra.current?.querySelector<HTMLElement>("button")?.focus();
    focar();
    // The bar is shown by the row's style, which the browser may not have applied yet in this frame.
    const quadro = barra.current?.contains(document.activeElement) ? 0 : requestAnimationFrame(focar);
    return () => cancelAnimationFrame(quadro);
  }, [seletor]);
  const abrir = (qual: Seletor) => {
    doTeclado.current = !!barra.current?.contains(document.activeElement);
    setSeletor(qual);
  };
  const escolher = (emoji: string) => {
    const linha = barra.current?.contains(document.activeElement) ? barra.current.closest<HTMLElement>(".linha") : null;
    setSeletor("fechado");
    reagir(emoji);
    linha?.focus({ preventScroll: true });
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
          <button type="button" className="botao-icone" title="Mais emojis" aria-label="Mais emojis" onClick={() => abrir("completo")}>
            <Icone nome="mais" tamanho={16} />
          </button>
        )}
      </>
    );
  } else {
    conteudo = botoes.map((b) => {
      if (b.tipo === "reagir") {
        return (
          <button key="reagir" type="button" className="botao-icone" title="Reagir" aria-label="Reagir" onClick={() => abrir("rapido")}>
            <Icone nome="emoji" tamanho={16} />
          </button>
        );
      }
      if (b.tipo === "traduzir") {
        return (
          <button key="traduzir" type="button" className="botao-icone" title={b.rotulo} aria-label={b.rotulo}
            // Not disabled while it works: a disabled button loses the keyboard focus to the page.
            aria-disabled={traduzindo || undefined} onClick={() => !traduzindo && traduzir()}>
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
    <div
      ref={barra}
      // An open picker keeps the bar shown: the button that opened it, and the focus on it, are gone.
      className={seletor === "fechado" ? "bolha-acoes vidro" : "bolha-acoes vidro aberta"}
      onMouseLeave={() => {
        if (!barra.current?.contains(document.activeElement)) setSeletor("fechado");
      }}
      onKeyDown={(e) => {
        if (e.key !== "Escape" || seletor === "fechado") return;
        e.stopPropagation();
        setSeletor("fechado");
        barra.current?.closest<HTMLElement>(".linha")?.focus({ preventScroll: true });
      }}
    >
      {conteudo}
    </div>
  );
}
