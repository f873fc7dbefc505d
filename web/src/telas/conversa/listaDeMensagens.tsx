// The scrolling message list of the conversation view. Only the rows near the viewport are in the document: a
// long history costs what a screenful costs. Rows keep their place when older ones are added above, the list
// follows new messages while it is at the bottom, and the day of the rows at the top stays pinned there.
import {
  forwardRef,
  memo,
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type MutableRefObject,
  type ReactNode,
} from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Girando, Icone } from "../../componentes";
import { estadoDeEntrega } from "../../formatos";
import type { Mensagem, MidiaLocal } from "../../nativo";
import { Bolha, type PropsDaBolha } from "../../bolhas/bolha";
import { diaNoTopo } from "./janela";
import { LIMIAR_DO_FIM, podeApagarTodos, podeEditar, type Linha, type Permissoes } from "./logica";

// The part of a bubble's inputs that every row shares; each member keeps its identity while it means the same.
export interface ContextoDasBolhas {
  eu: string;
  p: Permissoes;
  mencoes: readonly string[];
  reacoes: PropsDaBolha["reacoes"];
  marcas: { deliveredUpToId?: number | null; readUpToId?: number | null };
  destaque: number | null;
  locais: Record<string, MidiaLocal>;
  tabulavel: string | null; // the key of the row that Tab reaches
  aoAgir: PropsDaBolha["aoAgir"];
  aoReagir: PropsDaBolha["aoReagir"];
  irPara: PropsDaBolha["irPara"];
  abrirMidia: PropsDaBolha["abrirMidia"];
  aoBotao: PropsDaBolha["aoBotao"];
}

export interface PropsDaListaDeMensagens {
  linhas: readonly Linha[];
  ctx: ContextoDasBolhas;
  inicioAlcancado: boolean;
  carregando: boolean;
  outrosDigitando: boolean;
  // Keep the list at the bottom on every change (the view sets it on sending and while the reader is there).
  grudarNoFim: MutableRefObject<boolean>;
  aoRolar: (el: HTMLDivElement) => void;
  // Rows that become 60 % visible (channels count views), or null.
  aoVerLinhas: ((entradas: IntersectionObserverEntry[]) => void) | null;
  // Keyboard movement among the rows.
  aoTeclar?: (e: KeyboardEvent<HTMLDivElement>) => void;
  aoFocar?: (e: FocusEvent<HTMLDivElement>) => void;
  // The rows are part of a longer history the view holds a window of: the number of messages above the first
  // row, and of all of them, for the positions a screen reader counts (by default the rows are all there is).
  posicaoInicial?: number;
  totalDeLinhas?: number;
}

export interface ControleDaLista {
  elemento: () => HTMLDivElement | null;
  // Scrolls the row at `indice` of the rows smoothly (or, `imediato`, at once) to the middle (it need not be
  // drawn yet); `depois` runs once the scroll is over.
  centrar: (indice: number, depois?: () => void, imediato?: boolean) => void;
  irAoFim: () => void;
}

// Estimated heights until a row is measured; rows with a day separator or the divider are taller.
const ALTURA_DA_LINHA = 62;
const ALTURA_DO_SEPARADOR = 42;
const TOPO = 80; // room under the header's glass bar
const FIM = 14;
const MARGEM_DO_DIA = 14; // the separator's distance from the top of its row
// Where the pinned day label sits, below the header's 68 px glass bar (the stylesheet's `.dia-fixo` top): a day is
// pinned once its own separator has gone above that line, so the two never show together.
const LINHA_DO_DIA = 74;

const VAZIO: Record<string, MidiaLocal> = {};

// The local copies a bubble reads (those of its own attachments), the same object while they stay the same, so
// that a new lookup for other messages does not redraw it. Entries of messages no longer among the rows are let
// go once they outnumber the rows, so that a conversation left open under arrivals keeps no trace of each photo.
function useLocaisPorMensagem(locais: Record<string, MidiaLocal>, linhas: readonly Linha[]) {
  const cache = useRef(new Map<string, { partes: (MidiaLocal | undefined)[]; obj: Record<string, MidiaLocal> }>());
  useLayoutEffect(() => {
    const c = cache.current;
    if (c.size <= linhas.length) return;
    const agora = new Set(linhas.map((l) => String(l.m.key ?? l.m.id)));
    for (const k of [...c.keys()]) if (!agora.has(k)) c.delete(k);
  }, [linhas]);
  return (m: Mensagem): Record<string, MidiaLocal> => {
    const anexos: any[] = Array.isArray(m.attachments) ? m.attachments : [];
    if (!anexos.length) return VAZIO;
    const ids = anexos.map((a) => String(a?.id));
    const partes = ids.map((i) => locais[i]);
    const chave = String(m.key ?? m.id);
    const antes = cache.current.get(chave);
    if (antes && antes.partes.length === partes.length && antes.partes.every((x, i) => x === partes[i])) return antes.obj;
    const obj: Record<string, MidiaLocal> = {};
    ids.forEach((i, n) => {
      if (partes[n]) obj[i] = partes[n] as MidiaLocal;
    });
    cache.current.set(chave, { partes, obj });
    return obj;
  };
}

const Cabeca = memo(function Cabeca({ inicioAlcancado, carregando }: { inicioAlcancado: boolean; carregando: boolean }) {
  if (inicioAlcancado)
    return (
      <div className="nota-inicio">
        <Icone nome="cadeado" tamanho={14} /> As mensagens ficam guardadas nos seus aparelhos. O servidor só repassa.
      </div>
    );
  return carregando ? (
    <div className="carregando-antigas">
      <Girando pequeno />
    </div>
  ) : null;
});

function Digitando() {
  return (
    <div className="linha linha-digitando">
      <div className="bolha digitando" aria-label="digitando">
        <span />
        <span />
        <span />
      </div>
    </div>
  );
}

// One message row: the day separator and the unread divider that come before it, and its bubble. The first row
// also carries what sits above the history (the note of its start, or the spinner of an older page), so that
// the rows keep their keys, and the reader his row, when older ones come in.
export function LinhaDaMensagem({
  linha,
  ctx,
  locais,
  agora,
  cabeca,
}: {
  linha: Linha;
  ctx: ContextoDasBolhas;
  locais: Record<string, MidiaLocal>;
  agora: number;
  cabeca?: ReactNode;
}) {
  const { m, dia, divisor, inicio } = linha;
  const minha = m.senderId === ctx.eu;
  return (
    <>
      {cabeca}
      {dia && (
        <div className="dia">
          <span className="vidro">{dia}</span>
        </div>
      )}
      {divisor && (
        <div className="divisor-nao-lidas">
          <span>Mensagens não lidas</span>
        </div>
      )}
      <Bolha
        mensagem={m}
        eu={ctx.eu}
        grupo={ctx.p.grupal}
        inicio={inicio}
        status={minha ? estadoDeEntrega(m, ctx.marcas) : null}
        podeEditar={podeEditar(m, ctx.eu, agora)}
        podeApagarTodos={podeApagarTodos(m, ctx.eu, ctx.p, agora)}
        destaque={ctx.destaque != null && m.id === ctx.destaque}
        mencoes={ctx.mencoes}
        canal={ctx.p.canal}
        reacoes={ctx.reacoes}
        locais={locais}
        aoAgir={ctx.aoAgir}
        aoReagir={ctx.aoReagir}
        irPara={ctx.irPara}
        abrirMidia={ctx.abrirMidia}
        aoBotao={ctx.aoBotao}
        focavel={String(m.key ?? "") === ctx.tabulavel}
      />
    </>
  );
}

export const ListaDeMensagens = forwardRef<ControleDaLista, PropsDaListaDeMensagens>(function ListaDeMensagens(
  {
    linhas,
    ctx,
    inicioAlcancado,
    carregando,
    outrosDigitando,
    grudarNoFim,
    aoRolar,
    aoVerLinhas,
    aoTeclar,
    aoFocar,
    posicaoInicial = 0,
    totalDeLinhas = linhas.length,
  },
  ref,
) {
  const rolagem = useRef<HTMLDivElement>(null);
  // Items: the rows, then the typing row while someone types.
  const total = linhas.length + (outrosDigitando ? 1 : 0);
  const linhaDoItem = (i: number): Linha | null => (i < linhas.length ? linhas[i] : null);
  const janela = useVirtualizer({
    count: total,
    getScrollElement: () => rolagem.current,
    estimateSize: (i) => {
      const l = linhaDoItem(i);
      if (!l) return ALTURA_DA_LINHA;
      return ALTURA_DA_LINHA + (l.dia ? ALTURA_DO_SEPARADOR : 0) + (l.divisor ? ALTURA_DO_SEPARADOR : 0);
    },
    getItemKey: (i) => {
      const l = linhaDoItem(i);
      return l ? String(l.m.key ?? `id:${l.m.id}`) : "\u0000digitando";
    },
    overscan: 6,
    paddingStart: TOPO,
    paddingEnd: FIM,
    // The reader stays on the same row when rows come in above it; at the bottom the list follows new ones.
    anchorTo: "end",
    // Only while glued to the bottom: a newer page read again under a reader at the end of the window leaves him
    // where he is.
    followOnAppend: grudarNoFim.current,
    scrollEndThreshold: LIMIAR_DO_FIM,
  });

  useImperativeHandle(
    ref,
    () => ({
      elemento: () => rolagem.current,
      centrar: (indice, depois, imediato) =>
        janela.scrollToIndex(indice, { align: "center", behavior: imediato ? "auto" : "smooth", onSettled: () => depois?.() }),
      irAoFim: () => janela.scrollToEnd({ behavior: "smooth" }),
    }),
    [janela],
  );

  // Sending (or the reader being at the bottom) keeps the newest row in view whatever changed.
  useLayoutEffect(() => {
    const el = rolagem.current;
    // Written here, before the frame is drawn, so that no frame shows the list anywhere else.
    if (el && grudarNoFim.current && el.scrollHeight - el.scrollTop - el.clientHeight > 1) el.scrollTop = el.scrollHeight;
  });

  // The pinned day label follows the scroll position; it changes state only when its text does.
  const [diaFixo, setDiaFixo] = useState<string | null>(null);
  const atualizarDia = useCallback(() => {
    const el = rolagem.current;
    if (!el) return;
    const itens = janela.measurementsCache;
    setDiaFixo(diaNoTopo(itens, (i) => linhaDoItem(i)?.dia ?? null, el.scrollTop + LINHA_DO_DIA, MARGEM_DO_DIA));
  }, [janela, linhas]); // eslint-disable-line react-hooks/exhaustive-deps
  useLayoutEffect(atualizarDia, [atualizarDia]);

  // One observer for the view's life; rows drawn later are added to it as they come in.
  const observador = useRef<IntersectionObserver | null>(null);
  const verLinhas = useRef(aoVerLinhas);
  verLinhas.current = aoVerLinhas;
  const observa = aoVerLinhas != null;
  useLayoutEffect(() => {
    const raiz = rolagem.current;
    if (!observa || !raiz || typeof IntersectionObserver === "undefined") return;
    observador.current = new IntersectionObserver((e) => verLinhas.current?.(e), { root: raiz, threshold: 0.6 });
    return () => {
      observador.current?.disconnect();
      observador.current = null;
      observadas.current.clear();
    };
  }, [observa]);
  const observadas = useRef(new Set<Element>());
  useLayoutEffect(() => {
    const o = observador.current;
    if (!o) return;
    // Rows that left the document are let go, so that scrolling a long channel keeps no detached rows alive.
    for (const l of observadas.current) {
      if (!l.isConnected) {
        o.unobserve(l);
        observadas.current.delete(l);
      }
    }
    rolagem.current?.querySelectorAll(".linha[data-id]").forEach((l) => {
      if (!observadas.current.has(l)) {
        o.observe(l);
        observadas.current.add(l);
      }
    });
  });

  // Only the rows near the viewport are drawn: each says its place among all the loaded rows, so that a screen
  // reader counts the whole conversation. Written here rather than passed to the rows, which would then be drawn
  // again whenever older rows came in above them.
  useLayoutEffect(() => {
    rolagem.current?.querySelectorAll<HTMLElement>(".grupo-da-linha[data-index]").forEach((g) => {
      const item = g.querySelector<HTMLElement>(':scope > [role="listitem"]');
      const i = Number(g.dataset.index);
      if (!item || !(i < linhas.length)) return;
      item.setAttribute("aria-posinset", String(posicaoInicial + i + 1));
      item.setAttribute("aria-setsize", String(Math.max(totalDeLinhas, posicaoInicial + linhas.length)));
    });
  });

  // Measured heights of rows the window let go are forgotten: a long read keeps no trace of every row it passed.
  useLayoutEffect(() => {
    const medidas = janela.itemSizeCache;
    if (medidas.size <= linhas.length + 200) return;
    const agora = new Set<unknown>(linhas.map((l) => String(l.m.key ?? `id:${l.m.id}`)));
    for (const k of [...medidas.keys()]) if (!agora.has(k) && k !== "\u0000digitando") medidas.delete(k);
  }, [janela, linhas]);

  const locaisDe = useLocaisPorMensagem(ctx.locais, linhas);
  const cabeca = <Cabeca inicioAlcancado={inicioAlcancado} carregando={carregando} />;
  const agora = Date.now();
  const itens = janela.getVirtualItems();
  return (
    <div
      className="mensagens"
      ref={rolagem}
      onKeyDown={aoTeclar}
      onFocus={aoFocar}
      onScroll={(e) => {
        aoRolar(e.currentTarget);
        atualizarDia();
      }}
    >
      {diaFixo && (
        <div className="dia dia-fixo" aria-hidden="true">
          <span className="vidro">{diaFixo}</span>
        </div>
      )}
      <div className="mensagens-janela" style={{ height: janela.getTotalSize() }} role="list" aria-label="Mensagens">
        {linhas.length === 0 && (
          <div className="grupo-da-linha" style={{ top: TOPO }}>
            {cabeca}
          </div>
        )}
        {itens.map((it) => {
          const l = linhaDoItem(it.index);
          return (
            <div key={it.key} className="grupo-da-linha" role="none" data-index={it.index} ref={janela.measureElement} style={{ top: it.start }}>
              {l ? (
                <LinhaDaMensagem linha={l} ctx={ctx} locais={locaisDe(l.m)} agora={agora} cabeca={it.index === 0 ? cabeca : null} />
              ) : (
                <Digitando />
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
});
