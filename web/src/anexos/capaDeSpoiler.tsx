// `spoiler-midia`: the cover over a spoiler message's attachments until the user reveals them.
import type { KeyboardEvent, ReactNode } from "react";
import { revelarSpoiler, useSpoilerVisto } from "./spoiler";
import "./anexos.css";

export function SpoilerMidia({ chave, children }: { chave: string; children: ReactNode }) {
  const visto = useSpoilerVisto(chave);
  if (visto) return <>{children}</>;
  const revelar = () => revelarSpoiler(chave);
  const tecla = (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      revelar();
    }
  };
  // A plain element in the button role: the covered grid holds buttons of its own.
  return (
    <div className="spoiler-midia" role="button" tabIndex={0} title="Mostrar" onClick={revelar} onKeyDown={tecla}>
      <div className="spoiler-borrao" aria-hidden="true">{children}</div>
      <span className="spoiler-aviso">Toque para ver</span>
    </div>
  );
}
