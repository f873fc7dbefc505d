// `conversa-topo`: the conversation header (avatar, title, live subtitle, info and options buttons) and the options
// menu `menu-conversa` with its expiry and slow-mode pages.
import { useState } from "react";
import { Avatar, Icone } from "../../componentes";
import { exibirCurto, teclaComando } from "../../formatos";
import { useGeral } from "../../estado/geral";
import { avisar } from "../../estado/avisos";
import type { Conversa } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { guardarConversas } from "../../canal/ingestao";
import { regiaoDeArraste } from "../../shell";
import {
  avisoDaOpcao,
  escolhasDeLento,
  escolhasDePrazo,
  rotuloDoLento,
  rotuloDoPrazo,
  subtitulo,
  type Permissoes,
} from "./logica";

type Pagina = "principal" | "temporarias" | "lento" | null;

export interface PropsDoTopo {
  conversa: Conversa;
  p: Permissoes;
  eu: string;
  painelAberto: boolean;
  alternarPainel: () => void;
}

export function Topo({ conversa: c, p, eu, painelAberto, alternarPainel }: PropsDoTopo) {
  const digitando = useGeral((e) => e.digitando[c.id]);
  const presenca = useGeral((e) => (c.type === "DIRECT" && c.peerId ? e.presenca[c.peerId] : undefined));
  const [pagina, setPagina] = useState<Pagina>(null);
  const sub = subtitulo(c, { digitando, presenca, eu });
  const comMenu = !c.leftAt && (p.podeMudarPrazo || p.podeMudarLento);
  const dicaDoPainel = `Dados da conversa (${teclaComando}I)`;

  const escolher = async (tipo: "temporarias" | "lento", valor: number | null) => {
    setPagina(null);
    try {
      const r = await servico.conversas.opcoes(
        c.id,
        tipo === "temporarias" ? { messageTtlSeconds: valor } : { slowModeSeconds: valor },
      );
      await guardarConversas([r]);
      avisar("ok", avisoDaOpcao(tipo, valor));
    } catch (e) {
      avisar("erro", textoDoErro(e));
    }
  };

  const prazo = c.options?.messageTtlSeconds ?? null;
  const lento = c.options?.slowModeSeconds ?? null;

  return (
    <header className="conversa-topo vidro" {...regiaoDeArraste}>
      <button type="button" className="topo-quem" onClick={alternarPainel}>
        <Avatar
          nome={c.title}
          url={c.avatarUrl}
          tamanho={40}
          online={c.type === "DIRECT" && !!presenca?.online}
          grupo={c.type !== "DIRECT" && !c.avatarUrl}
        />
        <span className="topo-textos">
          <span className="topo-titulo">{exibirCurto(c.title) || "Conversa"}</span>
          <span className={sub.tom ? `topo-sub ${sub.tom}` : "topo-sub"}>{sub.texto}</span>
        </span>
      </button>
      <div className="topo-botoes">
        <button
          type="button"
          className={painelAberto ? "botao-icone ligado" : "botao-icone"}
          title={dicaDoPainel}
          aria-label={dicaDoPainel}
          aria-pressed={painelAberto}
          onClick={alternarPainel}
        >
          <Icone nome="info" />
        </button>
        {comMenu && (
          <div className="menu-ancora">
            <button
              type="button"
              className={pagina ? "botao-icone ligado" : "botao-icone"}
              title="Mais opções"
              aria-label="Mais opções"
              onClick={() => setPagina((x) => (x ? null : "principal"))}
            >
              <Icone nome="mais" />
            </button>
            {pagina && (
              <div className="menu-conversa vidro" role="menu" onMouseLeave={() => setPagina(null)}>
                {pagina === "principal" && (
                  <>
                    {p.podeMudarPrazo && (
                      <button type="button" role="menuitem" onClick={() => setPagina("temporarias")}>
                        <span>Mensagens temporárias</span>
                        <span className="menu-valor">{rotuloDoPrazo(prazo)}</span>
                      </button>
                    )}
                    {p.podeMudarLento && (
                      <button type="button" role="menuitem" onClick={() => setPagina("lento")}>
                        <span>Modo lento</span>
                        <span className="menu-valor">{rotuloDoLento(lento)}</span>
                      </button>
                    )}
                  </>
                )}
                {pagina === "temporarias" && (
                  <>
                    <p className="menu-nota">As mensagens novas somem desta conversa depois do prazo, para todo mundo.</p>
                    {escolhasDePrazo.map((v) => (
                      <button key={v ?? 0} type="button" role="menuitemradio" aria-checked={(prazo || null) === v} onClick={() => void escolher("temporarias", v)}>
                        <span>{rotuloDoPrazo(v)}</span>
                        {(prazo || null) === v && <Icone nome="check" tamanho={16} />}
                      </button>
                    ))}
                  </>
                )}
                {pagina === "lento" && (
                  <>
                    <p className="menu-nota">Cada participante manda uma mensagem por vez nesse intervalo. Administradores não entram na regra.</p>
                    {escolhasDeLento.map((v) => (
                      <button key={v ?? 0} type="button" role="menuitemradio" aria-checked={(lento || null) === v} onClick={() => void escolher("lento", v)}>
                        <span>{rotuloDoLento(v)}</span>
                        {(lento || null) === v && <Icone nome="check" tamanho={16} />}
                      </button>
                    ))}
                  </>
                )}
              </div>
            )}
          </div>
        )}
      </div>
    </header>
  );
}
