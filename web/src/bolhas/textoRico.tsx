// `textoRico`: a message text drawn from its markup segments. Hidden spoilers are solid blocks until one of them
// is clicked, which reveals every spoiler of the text; links open in the system browser.
import { Fragment, useMemo, useState, type MouseEvent } from "react";
import { marcacao } from "../formatos";
import { abrirNoNavegador } from "../nativo/abrir";
import { classesDoTrecho } from "./regras";

export interface PropsDoTextoRico {
  texto: string;
  nomes?: readonly string[];
}

export function TextoRico({ texto, nomes }: PropsDoTextoRico) {
  const trechos = useMemo(() => marcacao(texto, { mentionNames: nomes }), [texto, nomes]);
  const [revelado, setRevelado] = useState(false);

  const revelar = (e: MouseEvent) => {
    e.stopPropagation(); // the click belongs to the text, not to the bubble
    setRevelado(true);
  };

  return (
    <>
      {trechos.map((t, i) => {
        if (t.style.spoiler && !revelado) {
          return (
            <span key={i} className="spoiler-texto" title="Mostrar" onClick={revelar}>
              {t.text}
            </span>
          );
        }
        const classes = classesDoTrecho(t.style) || undefined;
        if (t.kind === "link") {
          return (
            <a
              key={i}
              className={classes}
              href={t.href}
              onClick={(e) => {
                e.preventDefault();
                if (t.href) void abrirNoNavegador(t.href).catch(() => {});
              }}
            >
              {t.text}
            </a>
          );
        }
        if (t.kind === "mention") {
          return (
            <span key={i} className={classes ? `mencao ${classes}` : "mencao"}>
              {t.text}
            </span>
          );
        }
        return classes ? (
          <span key={i} className={classes}>
            {t.text}
          </span>
        ) : (
          <Fragment key={i}>{t.text}</Fragment>
        );
      })}
    </>
  );
}
