// `conversa-topo`: the conversation header (avatar, title, live subtitle, info and options buttons) and the options
// menu `menu-conversa` with its expiry and slow-mode pages.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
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

const ITENS = '[role^="menuitem"]';

// The menu's items in page order, and the one an arrow key leads to (wrapping at the ends).
export function itemVizinho(itens: readonly HTMLElement[], atual: Element | null, tecla: string): HTMLElement | null {
  if (!itens.length) return null;
  const i = itens.findIndex((x) => x === atual);
  if (tecla === "Home") return itens[0];
  if (tecla === "End") return itens[itens.length - 1];
  if (tecla === "ArrowDown") return itens[i < 0 ? 0 : (i + 1) % itens.length];
  if (tecla === "ArrowUp") return itens[i < 0 ? itens.length - 1 : (i - 1 + itens.length) % itens.length];
  return null;
}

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
  const gatilho = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  // Each page of the menu takes the focus on its first item, so that the item just chosen, gone with its
  // page, does not leave the focus on nothing.
  useEffect(() => {
    if (pagina) menu.current?.querySelector<HTMLElement>(ITENS)?.focus();
  }, [pagina]);
  const fecharMenu = (devolverFoco: boolean) => {
    setPagina(null);
    if (devolverFoco) gatilho.current?.focus();
  };
  // Esc closes the menu (not the conversation) and the arrows move in it; ↓ on the button opens it.
  const teclarNoMenu = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape" && pagina) {
      e.preventDefault();
      e.stopPropagation();
      fecharMenu(true);
      return;
    }
    if (!["ArrowDown", "ArrowUp", "Home", "End"].includes(e.key)) return;
    if (!pagina) {
      if (e.target !== gatilho.current || (e.key !== "ArrowDown" && e.key !== "ArrowUp")) return;
      e.preventDefault();
      setPagina("principal");
      return;
    }
    const itens = Array.from(menu.current?.querySelectorAll<HTMLElement>(ITENS) ?? []);
    const proximo = itemVizinho(itens, document.activeElement, e.key);
    if (!proximo) return;
    e.preventDefault();
    proximo.focus();
  };
  const sub = subtitulo(c, { digitando, presenca, eu });
  const comMenu = !c.leftAt && (p.podeMudarPrazo || p.podeMudarLento);
  const dicaDoPainel = `Dados da conversa (${teclaComando}I)`;

  const escolher = async (tipo: "temporarias" | "lento", valor: number | null) => {
    fecharMenu(true);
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
          <div className="menu-ancora" onKeyDown={teclarNoMenu}>
            <button
              ref={gatilho}
              type="button"
              className={pagina ? "botao-icone ligado" : "botao-icone"}
              title="Mais opções"
              aria-label="Mais opções"
              aria-haspopup="menu"
              aria-expanded={!!pagina}
              onClick={() => setPagina((x) => (x ? null : "principal"))}
            >
              <Icone nome="mais" />
            </button>
            {pagina && (
              <div
                ref={menu}
                className="menu-conversa vidro"
                role="menu"
                aria-label="Mais opções"
                onMouseLeave={() => setPagina(null)}
                onBlur={(e) => {
                  const para = e.relatedTarget as Node | null;
                  if (para && !e.currentTarget.parentElement?.contains(para)) setPagina(null);
                }}
              >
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
