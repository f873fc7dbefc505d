// `compositor`: the composer at the bottom of the conversation view. It holds the text and its draft, tells the
// others that the user is typing, offers emojis, stickers and the send options, shows the reply or edit context
// and the slow-mode countdown, and hands the trimmed text (with options) to the conversation view.
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { Icone } from "../componentes";
import { anunciar } from "../estado/anunciar";
import { corDoNome, prazoPorExtenso, previaDaMensagem } from "../formatos";
import type { Mensagem } from "../nativo";
import type { Figurinha, OpcoesDeEnvio } from "../saida/tipos";
import { ControleDoCompositor } from "./controle";
import { usarFigurinha } from "./figurinhas";
import { PainelDeFigurinhas } from "./PainelDeFigurinhas";
import {
  contagem, emExcesso, paletaDeEmojis, prazosDeEnvio, restanteDoModoLento, soAcrescentou, tempoDoModoLento, tituloDoContexto,
} from "./regras";
import "./compositor.css";

export interface PropsDoCompositor {
  conversa: string;
  resposta: Mensagem | null;
  editando: Mensagem | null;
  eu: string;
  cancelar: () => void;
  enviar: (texto: string, opcoes: OpcoesDeEnvio | null) => void;
  lentoAte: number | null; // when the next message may be sent (epoch ms), or none
  anexar?: (() => void) | null;
  rascunho: string | null; // the conversation's `draft.text` as stored
  figurinha?: ((f: Figurinha) => void) | null;
  // The conversation's name, which a screen reader says with the text area: it tells where the text goes.
  nomeDaConversa?: string;
}

const ALTURA_MAXIMA = 190;
type Popup = "emoji" | "figurinhas" | "opcoes" | null;

export function Compositor(p: PropsDoCompositor) {
  const [c] = useState(() => new ControleDoCompositor());
  const area = useRef<HTMLTextAreaElement>(null);
  const gatilhoDosEmojis = useRef<HTMLButtonElement>(null);
  const [texto, setTexto] = useState("");
  const [popup, setPopup] = useState<Popup>(null);
  const [agora, setAgora] = useState(() => Date.now());
  const cursor = useRef<number | null>(null);
  const editandoAntes = useRef<Mensagem | null>(null);
  const idDaDescricao = useId();

  // Opening the composer on a conversation, and closing it. The layout is brought up to date before the focus:
  // with one pending, WebKit tends to send the text area's caret move before its focus, and Orca then takes the
  // text area as its focus without saying it or the conversation opened.
  useEffect(() => {
    setTexto(c.abrir(p.conversa, p.rascunho));
    void area.current?.offsetHeight;
    area.current?.focus();
    return () => c.fechar();
  }, [p.conversa]); // the server draft counts only when the conversation opens

  useEffect(() => {
    if (!p.resposta) return;
    area.current?.focus();
    anunciar(tituloDoContexto(null, p.resposta, p.eu));
  }, [p.resposta]); // eslint-disable-line react-hooks/exhaustive-deps

  // Starting an edit shows the message's text; ending it puts back what was typed before.
  useEffect(() => {
    if (p.editando && p.editando !== editandoAntes.current) {
      const t = c.editar(p.editando.content);
      setTexto(t);
      cursor.current = t.length;
      area.current?.focus();
    } else if (!p.editando && editandoAntes.current) {
      setTexto(c.sairDaEdicao());
    }
    editandoAntes.current = p.editando;
  }, [p.editando, c]);

  // The text area follows its content's height; a pending caret position is applied after the change. Its
  // height is let go (to measure what the text needs) only when text went away: letting it go resizes the
  // message area above for a moment, which lays it out and draws it again whole, at every key.
  const textoMedido = useRef(texto);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    if (!soAcrescentou(textoMedido.current, texto)) el.style.height = "auto";
    textoMedido.current = texto;
    const altura = Math.min(el.scrollHeight, ALTURA_MAXIMA) + "px";
    if (el.style.height !== altura) el.style.height = altura;
    if (cursor.current != null) {
      el.setSelectionRange(cursor.current, cursor.current);
      cursor.current = null;
    }
  }, [texto]);

  // "Now" is refreshed every second while the slow-mode end lies in the future.
  const editando = !!p.editando;
  useEffect(() => {
    setAgora(Date.now());
    if (p.lentoAte == null || editando || p.lentoAte <= Date.now()) return;
    const fim = p.lentoAte;
    const t = setInterval(() => {
      const agora = Date.now();
      setAgora(agora);
      if (agora >= fim) clearInterval(t);
    }, 1000);
    return () => clearInterval(t);
  }, [p.lentoAte, editando]);
  const restante = restanteDoModoLento(p.lentoAte, agora, editando);
  const lento = restante > 0;

  const digitar = (novo: string) => {
    c.digitar(novo, editando);
    setTexto(novo);
  };
  const mandar = (opcoes: OpcoesDeEnvio | null) => {
    const t = c.enviar(lento);
    if (t == null) return;
    setTexto("");
    setPopup(null);
    p.enviar(t, opcoes);
  };
  const inserirEmoji = (emoji: string) => {
    const el = area.current;
    const inicio = el ? el.selectionStart : texto.length;
    const fim = el ? el.selectionEnd : texto.length;
    digitar(texto.slice(0, inicio) + emoji + texto.slice(fim));
    cursor.current = inicio + emoji.length;
    el?.focus();
  };
  const teclas = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Escape" && popup) return; // the popup closes first
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      mandar(null);
    } else if (e.key === "Escape" && (p.resposta || p.editando)) {
      e.preventDefault();
      p.cancelar();
    }
  };
  const alternar = (qual: Exclude<Popup, null>) => setPopup((atual) => (atual === qual ? null : qual));
  // Esc closes an open popup before anything else: the conversation behind stays open.
  const fecharComEsc = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== "Escape" || !popup) return;
    e.preventDefault();
    e.stopPropagation();
    const voltar = popup === "emoji" && e.currentTarget.querySelector(".emoji-painel")?.contains(e.target as Node);
    setPopup(null);
    if (voltar) gatilhoDosEmojis.current?.focus();
  };

  const vazio = !texto.trim();
  const excesso = emExcesso(texto);
  const contexto = p.editando ?? p.resposta;

  return (
    <div className={`compositor${excesso ? " excesso" : ""}`} onKeyDown={fecharComEsc}>
      {contexto && (
        <div className="compositor-contexto" style={{ color: p.editando ? "var(--acento)" : corDoNome(contexto.senderId) }}>
          <Icone nome={p.editando ? "editar" : "responder"} tamanho={18} />
          <div className="compositor-contexto-texto">
            <strong>{tituloDoContexto(p.editando, p.resposta, p.eu)}</strong>
            <span>{previaDaMensagem(contexto, p.eu)}</span>
          </div>
          <button type="button" className="botao-icone" title="Cancelar (Esc)" aria-label="Cancelar (Esc)" onClick={p.cancelar}>
            <Icone nome="fechar" />
          </button>
        </div>
      )}

      <div className="compositor-linha">
        {p.anexar && !editando && (
          <button type="button" className="botao-icone" title="Mandar foto, vídeo ou documento" disabled={lento} onClick={p.anexar}>
            <Icone nome="mais" />
          </button>
        )}
        <button ref={gatilhoDosEmojis} type="button" className={`botao-icone${popup === "emoji" ? " ligado" : ""}`} title="Emojis"
          aria-expanded={popup === "emoji"} onClick={() => alternar("emoji")}>
          <Icone nome="emoji" />
        </button>
        {/* Right after its trigger, so that Tab goes from "Emojis" into the palette. */}
        {popup === "emoji" && (
          <div className="emoji-painel vidro" role="group" aria-label="Emojis" onMouseLeave={() => setPopup(null)}
            onBlur={(e) => {
              const para = e.relatedTarget as Node | null;
              // Inserting an emoji gives the focus to the text area and keeps the palette open.
              const fora = para && !e.currentTarget.contains(para) && para !== gatilhoDosEmojis.current && para !== area.current;
              if (fora) setPopup(null);
            }}>
            {paletaDeEmojis.map((e) => (
              <button type="button" key={e} onClick={() => inserirEmoji(e)}>
                {e}
              </button>
            ))}
          </div>
        )}
        {p.figurinha && !editando && (
          <button
            type="button"
            className={`botao-icone${popup === "figurinhas" ? " ligado" : ""}`}
            title="Figurinhas"
            aria-expanded={popup === "figurinhas"}
            disabled={lento}
            onClick={() => alternar("figurinhas")}
          >
            <Icone nome="figurinha" />
          </button>
        )}
        {/* Each popup right after its trigger, so that Tab goes from the button into it. */}
        {popup === "figurinhas" && p.figurinha && (
          <PainelDeFigurinhas
            fechar={() => setPopup(null)}
            escolher={(f) => {
              setPopup(null);
              usarFigurinha(f);
              p.figurinha?.(f);
            }}
          />
        )}
        <textarea
          ref={area}
          className="compositor-texto"
          rows={1}
          spellCheck
          value={texto}
          placeholder={editando ? "Edite a mensagem" : "Escreva uma mensagem"}
          onChange={(e) => digitar(e.target.value)}
          onKeyDown={teclas}
          aria-describedby={p.nomeDaConversa ? idDaDescricao : undefined}
        />
        {p.nomeDaConversa && (
          <span id={idDaDescricao} className="so-leitor">
            {p.nomeDaConversa}
          </span>
        )}
        {excesso && <span className="contagem">{contagem(texto)}</span>}
        {!editando && (
          <button
            type="button"
            className={`botao-icone${popup === "opcoes" ? " ligado" : ""}`}
            title="Opções de envio"
            aria-expanded={popup === "opcoes"}
            disabled={vazio || excesso || lento}
            onClick={() => alternar("opcoes")}
          >
            <Icone nome="relogio" />
          </button>
        )}
        {popup === "opcoes" && (
          <div className="opcoes-envio vidro" onMouseLeave={() => setPopup(null)}>
            <button type="button" onClick={() => mandar({ silent: true })}>
              <Icone nome="mudo" tamanho={17} /> Enviar sem som
            </button>
            <div className="opcoes-envio-titulo">Enviar com prazo (some para todos depois de)</div>
            {prazosDeEnvio.map((s) => (
              <button type="button" key={s} onClick={() => mandar({ expiresInSeconds: s })}>
                <Icone nome="relogio" tamanho={17} /> {prazoPorExtenso(s)}
              </button>
            ))}
          </div>
        )}
        {lento ? (
          <span className="modo-lento" title="Modo lento ligado neste grupo">
            {tempoDoModoLento(restante)}
          </span>
        ) : (
          <button
            type="button"
            className={`compositor-enviar${!vazio ? " pronto" : ""}`}
            title="Enviar (Enter). Clique com o botão direito para mais opções"
            disabled={vazio || excesso}
            onClick={() => mandar(null)}
            onContextMenu={(e) => {
              e.preventDefault();
              if (!editando && !vazio) setPopup("opcoes");
            }}
          >
            <Icone nome={editando ? "check" : "enviar"} tamanho={19} traco={2} />
          </button>
        )}
      </div>
    </div>
  );
}

