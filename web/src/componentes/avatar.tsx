// `avatar`: a round picture, or the initials (or the group icon) on the name's colour; an optional online dot.
import { useState } from "react";
import { corDoAvatar, iniciais } from "../formatos";
import { Icone } from "./icones";
import "./componentes.css";

export interface PropsDoAvatar {
  nome?: string | null;
  url?: string | null;
  tamanho?: number;
  online?: boolean;
  grupo?: boolean;
}

export function Avatar({ nome, url, tamanho = 46, online = false, grupo = false }: PropsDoAvatar) {
  // The address whose image failed; a new address is tried again.
  const [falhou, setFalhou] = useState<string | null>(null);
  const limpo = (nome ?? "").trim();
  const comImagem = !!url && falhou !== url;
  const ponto = Math.max(10, Math.round(tamanho * 0.26));

  return (
    // Decoration: the name is always written beside it (or names the button that holds it).
    <span
      aria-hidden="true"
      className="avatar"
      style={{ width: tamanho, height: tamanho, ["--cor-do-avatar" as string]: corDoAvatar(limpo), fontSize: Math.round(tamanho * 0.38) }}
    >
      {comImagem ? (
        <img src={url!} alt="" draggable={false} onError={() => setFalhou(url!)} />
      ) : grupo && !limpo ? (
        <Icone nome="grupo" tamanho={Math.round(tamanho * 0.46)} traco={1.8} />
      ) : (
        <span className="avatar-iniciais">{iniciais(limpo)}</span>
      )}
      {online && <span className="avatar-online" style={{ width: ponto, height: ponto }} />}
    </span>
  );
}
