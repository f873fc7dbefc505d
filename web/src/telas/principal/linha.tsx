// One row of the conversation list.
import { memo, type AnimationEvent } from "react";
import { Avatar } from "../../componentes/avatar";
import { Icone } from "../../componentes/icones";
import { MarcasDeEntrega } from "../../componentes/marcas";
import { useGeral } from "../../estado/geral";
import type { Conversa } from "../../nativo";
import { exibirCurto, horaNaLista, nomeDaLinhaDaConversa } from "../../formatos";
import { atrasoDaEntrada, instanteDaLinha, rotuloDoContador, segundaLinha } from "./lista.logica";

export interface PropsDaLinha {
  conversa: Conversa;
  posicao: number;
  ativa: boolean;
  eu: string;
  abrir: (id: string) => void;
}

// A row slides in once. Moving it in the document (a message brings its conversation to the top) would start the
// slide again, repainting the list on every frame of it; so, once it has slid in, it keeps no animation. An
// attribute the component never sets, so a redraw leaves it in place.
const marcarEntrada = (e: AnimationEvent<HTMLButtonElement>) => {
  if (e.target === e.currentTarget) e.currentTarget.setAttribute("data-entrou", "");
};

export const LinhaDaConversa = memo(function LinhaDaConversa({ conversa: c, posicao, ativa, eu, abrir }: PropsDaLinha) {
  const digitando = useGeral((e) => e.digitando[c.id]);
  const online = useGeral((e) => c.type === "DIRECT" && !!c.peerId && !!e.presenca[c.peerId]?.online);
  const naoLidas = (c.unreadCount ?? 0) > 0;
  const comNaoLidas = naoLidas || !!c.markedUnread;
  const linha = segundaLinha(c, { digitando, aberta: ativa ? c.id : null, eu });

  const hora = horaNaLista(instanteDaLinha(c));
  // One sentence for a screen reader instead of the row's pieces run together.
  const nome = nomeDaLinhaDaConversa({
    titulo: c.title || "Conversa",
    hora,
    tipo: linha.tipo,
    texto: linha.texto,
    entrega: linha.tipo === "previa" ? linha.entrega : null,
    naoLidas: c.unreadCount,
    marcadaNaoLida: !!c.markedUnread,
    silenciada: !!c.isMuted,
    fixada: !!c.isPinned,
  });
  const classes = ["linha-da-lista", ativa && "ativo", comNaoLidas && "com-nao-lidas"].filter(Boolean).join(" ");
  return (
    <div role="listitem">
      <button
        type="button"
        className={classes}
        style={{ animationDelay: `${atrasoDaEntrada(posicao)}ms` }}
        onAnimationEnd={marcarEntrada}
        onClick={() => abrir(c.id)}
        data-conversa={c.id}
        aria-label={nome}
        aria-current={ativa ? "true" : undefined}
      >
        {c.isSaved ? (
          <span className="linha-salvo">
            <Icone nome="salvo" tamanho={22} />
          </span>
        ) : (
          <Avatar nome={c.title} url={c.avatarUrl} tamanho={46} online={online} grupo={c.type !== "DIRECT" && !c.avatarUrl} />
        )}
        <span className="linha-corpo">
          <span className="linha-topo">
            <span className="linha-titulo">{exibirCurto(c.title) || "Conversa"}</span>
            <span className="linha-hora">{hora}</span>
          </span>
          <span className="linha-baixo">
            {linha.tipo === "digitando" ? (
              <span className="linha-previa linha-digitando">
                <span className="linha-previa-texto">{exibirCurto(linha.texto)}</span>
              </span>
            ) : linha.tipo === "rascunho" ? (
              <span className="linha-previa">
                <span className="linha-rascunho">Rascunho:</span> <span className="linha-previa-texto">{exibirCurto(linha.texto)}</span>
              </span>
            ) : (
              <span className="linha-previa">
                {linha.entrega && <MarcasDeEntrega estado={linha.entrega} />}
                <span className="linha-previa-texto">{exibirCurto(linha.texto)}</span>
              </span>
            )}
            {c.isMuted && <Icone nome="mudo" tamanho={15} classe="linha-sinal" />}
            {c.isPinned && <Icone nome="fixar" tamanho={15} classe="linha-sinal" />}
            {naoLidas ? (
              <span className="linha-contador">{rotuloDoContador(c.unreadCount)}</span>
            ) : c.markedUnread ? (
              <span className="linha-ponto" title="Marcada como não lida" />
            ) : null}
          </span>
        </span>
      </button>
    </div>
  );
});
