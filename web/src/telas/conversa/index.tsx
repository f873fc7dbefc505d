// `conversa`: the conversation view in the main window's middle column: header, message list paged from the local
// store (and from the service when the store runs out), read marking, the bubble actions, the composer or the
// notice that replaces it, file drops and the media viewer. The main window mounts it afresh for each conversation.
import { startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { Girando, Icone } from "../../componentes";
import { estadoGeral, useGeral } from "../../estado/geral";
import { avisar } from "../../estado/avisos";
import { anunciar } from "../../estado/anunciar";
import { limites } from "../../estado/limites";
import { nativo, type Conversa as RegistroDaConversa, type Mensagem, type MidiaLocal } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { aoIngerir, guardarConversas, registrarMinhaLeitura } from "../../canal/ingestao";
import { agendarLida } from "../../canal/recibos";
import { emitir } from "../../canal/tempoReal";
import {
  descartarPendente,
  enviarFigurinha,
  enviarTexto,
  PreviaEnvio,
  responderBotao,
  tentarDeNovo,
  usePreviaDeEnvio,
  type Botao,
  type Figurinha,
  type OpcoesDeEnvio,
} from "../../saida";
import { Compositor } from "../../compositor";
import { idsVisiveis, itensDoVisualizador, locaisDaPagina, marcarVistas, type ItemDoVisualizador } from "../../anexos";
import { Visualizador } from "../../anexos/visualizador";
import type { NomeDaAcao } from "../../bolhas/regras";
import { Topo } from "./topo";
import { useAnuncioDeChegada } from "./anuncio";
import { useFocoDasMensagens } from "./focoDasMensagens";
import { alternarReacao, apagarMensagem, editarMensagem, paginaAnterior, paginasEmVolta, primeiraPagina } from "./acoes";
import {
  ancoraDeNaoLidas,
  avisoNoLugarDoCompositor,
  idMaisAntigo,
  leitura,
  lentoAte,
  LIMIAR_DO_TOPO,
  naoLidasCarregadas,
  noFimDaLista,
  permissoes,
} from "./logica";
import { comAntigas, comMaisNovas, comNovas, criarLinhas, emOutroLugar, idMaisNovo, janelaVazia, type Janela } from "./janela";
import { ListaDeMensagens, type ContextoDasBolhas, type ControleDaLista } from "./listaDeMensagens";
import { useEstavel } from "./estavel";
import { chegadasDoLote, limiteDaReleitura } from "./releitura";
import { locaisDaJanela } from "./locaisDaJanela";
import "./conversa.css";

export interface PropsDaConversa {
  conversa: RegistroDaConversa;
  painelAberto: boolean;
  alternarPainel: () => void;
}

const temArquivos = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");

export function Conversa({ conversa: c, painelAberto, alternarPainel }: PropsDaConversa) {
  const id: string = c.id;
  const eu = useGeral((e) => e.eu?.id ?? "");
  const versao = useGeral((e) => e.versaoMensagens[id] ?? 0);
  const focada = useGeral((e) => e.focada);
  const digitando = useGeral((e) => e.digitando[id]);
  const p = useMemo(() => permissoes(c), [c]);

  // The window of the history held (a few pages around the reader; the rest is read again when he comes back).
  const [janela, setJanela] = useState<Janela>(janelaVazia);
  const mensagens = janela.mensagens;
  // Bumped to read the window again at once (it reached the newest messages, or the reader went back to them).
  const [recarga, setRecarga] = useState(0);
  const [inicioAlcancado, setInicioAlcancado] = useState(false);
  const [carregando, setCarregando] = useState(false);
  const [resposta, setResposta] = useState<Mensagem | null>(null);
  const [editando, setEditando] = useState<Mensagem | null>(null);
  const [noFim, setNoFim] = useState(true);
  const [destaque, setDestaque] = useState<number | null>(null);
  const [visor, setVisor] = useState<{ itens: ItemDoVisualizador[]; indice: number } | null>(null);
  const [locais, setLocais] = useState<Record<string, MidiaLocal>>({});
  const [arrastando, setArrastando] = useState(false);
  const previa = usePreviaDeEnvio(id);

  const lista = useRef<ControleDaLista>(null);
  const grudarNoFim = useRef(true);
  const ancora = useRef<number | null>(ancoraDeNaoLidas(c)); // fixed while the view lives
  const vivo = useRef(true);
  const atual = useRef({ mensagens, janela, inicioAlcancado, carregando: false, resposta, editando, bloqueado: p.bloqueado });
  atual.current = { ...atual.current, mensagens, janela, inicioAlcancado, resposta, editando, bloqueado: p.bloqueado };
  // Bumped whenever the window is read afresh elsewhere: a page asked for before that is dropped.
  const geracao = useRef(0);
  // Enter and leave events of the drag over the view and its children; the drop zone hides at zero.
  const entradasDoArraste = useRef(0);
  const temporizadorDoDestaque = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    vivo.current = true;
    return () => {
      vivo.current = false;
      if (temporizadorDoDestaque.current) clearTimeout(temporizadorDoDestaque.current);
    };
  }, []);

  // Opening: announce it, clear a manual unread mark, and fetch the first page when the store has no server copy.
  useEffect(() => {
    emitir("conversation:open", { conversationId: id });
    if (c.markedUnread) {
      servico.conversas
        .ajustes(id, { markedUnread: false })
        .then((r) => guardarConversas([r]))
        .catch(() => {});
    }
    void primeiraPagina(id).then((fim) => {
      if (fim && vivo.current) setInicioAlcancado(true);
    });
    return () => emitir("conversation:open", { conversationId: null });
  }, [id]); // eslint-disable-line react-hooks/exhaustive-deps

  // The newest stored messages, as many as are loaded (the store answers at most 500 at a time; older loaded
  // pages stay as they were read); a late answer of an older request is dropped. Besides the message counter, a
  // change of the conversation's last message reloads: a conversation update that carries the server copy of a
  // message just sent replaces the pending row while only the list's counter moves, and the acknowledgement then
  // finds nothing left to change.
  // A window that let the newest messages go reads its own range again instead (edits, reactions, deletions),
  // unless the reader has just gone back to the bottom (a send, the button): then it is the newest page again.
  // At the newest end, arrivals alone are read as the newest page (see releitura.ts): the ingestion tells this
  // view, before it draws again, which of the counter's steps were only new messages.
  const pedido = useRef(0);
  const chegadas = useRef(0);
  const novas = useRef(0); // messages newer than the loaded ones since the last read
  const versaoLida = useRef<number | null>(null);
  const completaPendente = useRef(false);
  useEffect(
    () =>
      aoIngerir((lote, r) => {
        if (!r.conversas.includes(id)) return;
        const l = chegadasDoLote(lote, id, idMaisNovo(atual.current.mensagens));
        novas.current += l.novas;
        if (l.soChegadas) chegadas.current++;
      }),
    [id],
  );
  const u = c.lastLocal;
  const ultima = u ? `${u.key ?? ""}|${u.id ?? ""}|${u.localStatus ?? ""}|${u.updatedAt ?? ""}` : "";
  useEffect(() => {
    const n = ++pedido.current;
    const j = atual.current.janela;
    const carregadas = j.mensagens.filter((m) => typeof m.id === "number").length;
    const paraOFim = j.destacada && grudarNoFim.current;
    const ate = j.destacada && !paraOFim ? idMaisNovo(j.mensagens) : null;
    const g = geracao.current;
    const mudancas = versaoLida.current == null ? -1 : versao - versaoLida.current;
    versaoLida.current = versao;
    const soChegadasAqui = chegadas.current;
    chegadas.current = 0;
    let limite: number;
    let completa = false;
    if (j.destacada) {
      // Arrivals beyond the window are read with the newest page when the reader comes back.
      novas.current = 0;
      limite = paraOFim ? limites.pagina : Math.min(500, Math.max(1, carregadas));
    } else {
      const todas = limiteDaReleitura(-1, 0, carregadas, novas.current, limites.pagina, 500);
      // A whole read whose answer was dropped for a later one is still owed.
      limite = completaPendente.current
        ? todas
        : limiteDaReleitura(mudancas, soChegadasAqui, carregadas, novas.current, limites.pagina, 500);
      completa = limite === todas;
      if (completa) completaPendente.current = true;
    }
    // The new messages counted stay owed until an answer that covers them is taken.
    const novasPedidas = novas.current;
    nativo.banco
      .mensagens(id, ate != null ? ate + 1 : null, limite)
      .then((r) => {
        if (!vivo.current || n !== pedido.current || g !== geracao.current) return;
        // The window left the newest messages (or came back to them) meanwhile: read again for where it is.
        if (atual.current.janela.destacada !== j.destacada && !paraOFim) return setRecarga((x) => x + 1);
        if (paraOFim) {
          geracao.current++;
          grudarNoFim.current = true;
          return setJanela((atuais) => emOutroLugar(atuais, r, false));
        }
        // Drawn as a transition: a message arriving while the user types yields to the keys.
        if (completa) completaPendente.current = false;
        novas.current = Math.max(0, novas.current - novasPedidas);
        startTransition(() =>
          setJanela((atuais) => comMaisNovas(atuais, r, limite, grudarNoFim.current, ate ?? Infinity)),
        );
      })
      .catch(() => {});
  }, [id, versao, ultima, recarga]);

  // Local copies of the loaded attachments (and fresh links for those without one): messages are looked up when
  // they come in, and those still without a copy again on every change of the conversation (a download ends).
  const consultadas = useRef(new WeakSet<Mensagem>());
  const versaoConsultada = useRef<number | null>(null);
  const locaisAtuais = useRef(locais);
  locaisAtuais.current = locais;
  useEffect(() => {
    const todas = versaoConsultada.current !== versao;
    versaoConsultada.current = versao;
    const semCopia = (m: Mensagem) =>
      Array.isArray(m.attachments) && m.attachments.some((a: any) => !locaisAtuais.current[String(a?.id)]?.arquivo);
    const alvo = mensagens.filter((m) => !consultadas.current.has(m) || (todas && semCopia(m)));
    alvo.forEach((m) => consultadas.current.add(m));
    if (!alvo.length) return;
    // Every answer is kept while its messages are held (a later lookup asks for other messages); a view that
    // closed takes none.
    locaisDaPagina(id, alvo)
      .then((r) => {
        if (vivo.current && Object.keys(r).length)
          startTransition(() => setLocais((l) => locaisDaJanela({ ...l, ...r }, atual.current.mensagens)));
      })
      .catch(() => {});
  }, [id, versao, mensagens]);
  // The copies of messages the window let go go with them.
  useEffect(() => {
    if (locaisDaJanela(locaisAtuais.current, mensagens) !== locaisAtuais.current)
      startTransition(() => setLocais((l) => locaisDaJanela(l, atual.current.mensagens)));
  }, [mensagens]);

  // Channel rows count as seen once 60 % of them shows.
  const verLinhas = useCallback((entradas: IntersectionObserverEntry[]) => marcarVistas(id, idsVisiveis(entradas)), [id]);

  // Read marking, only while the window has the focus.
  useEffect(() => {
    if (!focada || !eu) return;
    const l = leitura(mensagens, eu, c);
    if (!l) return;
    if (l.recibo != null) agendarLida(id, l.recibo);
    registrarMinhaLeitura(id, l.posicao).catch(() => {});
  }, [id, mensagens, focada, eu, c.lastReadMessageId, c.unreadCount]); // eslint-disable-line react-hooks/exhaustive-deps

  // One older page, merged in front of the loaded messages (the newest go when the window is full); the list
  // keeps the reader on the same row. Once the service said nothing is older, only what the window let go is
  // read again, from the store.
  const carregarAntigas = useCallback(async () => {
    const a = atual.current;
    const primeira = idMaisAntigo(a.mensagens);
    const noInicio = a.inicioAlcancado && (a.janela.menor == null || (primeira != null && primeira <= a.janela.menor));
    if (a.carregando || noInicio || primeira == null) return;
    a.carregando = true;
    setCarregando(true);
    let trouxe = false;
    const g = geracao.current;
    try {
      const r = await paginaAnterior(id, a.mensagens, !a.inicioAlcancado);
      if (!r || !vivo.current || g !== geracao.current) return;
      if (r.inicioAlcancado) setInicioAlcancado(true);
      trouxe = r.lidas.length > 0;
      if (trouxe) setJanela((atuais) => comAntigas(atuais, r.lidas));
    } finally {
      atual.current.carregando = false;
      if (vivo.current) setCarregando(false);
    }
    // A reader still near the top after the page is drawn (a short page, or one that came in while he kept
    // scrolling up) gets the next one without scrolling again.
    if (trouxe)
      requestAnimationFrame(() => {
        const el = lista.current?.elemento();
        if (vivo.current && el && el.scrollTop < LIMIAR_DO_TOPO) void carregarAntigas();
      });
  }, [id]);

  // In a window that let the newest messages go, one newer page after the newest held one (the oldest go when
  // the window is full); a short page reaches the newest message and the window follows arrivals again.
  const carregarNovas = useCallback(async () => {
    const a = atual.current;
    const ultimo = idMaisNovo(a.mensagens);
    if (a.carregando || !a.janela.destacada || ultimo == null) return;
    a.carregando = true;
    let trouxe = false;
    const g = geracao.current;
    try {
      const lidas = await nativo.banco.mensagensDepois(id, ultimo, limites.pagina);
      if (!vivo.current || g !== geracao.current) return;
      trouxe = lidas.length > 0;
      setJanela((atuais) => comNovas(atuais, lidas, limites.pagina));
      if (lidas.length < limites.pagina) setRecarga((x) => x + 1); // the pending messages come with the newest page
    } catch {
      // the reader scrolls again to retry
    } finally {
      atual.current.carregando = false;
    }
    if (trouxe)
      requestAnimationFrame(() => {
        const el = lista.current?.elemento();
        if (vivo.current && el && el.scrollHeight - el.scrollTop - el.clientHeight < LIMIAR_DO_TOPO) void carregarNovas();
      });
  }, [id]);

  const rolar = useCallback(
    (el: HTMLDivElement) => {
      const destacada = atual.current.janela.destacada;
      const fim = !destacada && noFimDaLista(el);
      setNoFim(fim);
      // A send (or the bottom button) from a window that let the newest messages go keeps the list glued until
      // the newest page is read again.
      if (!(destacada && grudarNoFim.current)) grudarNoFim.current = fim;
      if (centrando.current) return;
      if (el.scrollTop < LIMIAR_DO_TOPO) void carregarAntigas();
      else if (destacada && el.scrollHeight - el.scrollTop - el.clientHeight < LIMIAR_DO_TOPO) void carregarNovas();
    },
    [carregarAntigas, carregarNovas],
  );

  // The bottom button: in a window that let the newest messages go, the newest page is read again first.
  const irAoFim = useCallback(() => {
    if (!atual.current.janela.destacada) return lista.current?.irAoFim();
    grudarNoFim.current = true;
    setRecarga((x) => x + 1);
  }, []);

  const paraLinhas = useRef(criarLinhas()).current;
  const rows = useMemo(() => paraLinhas(mensagens, ancora.current, eu), [paraLinhas, mensagens, eu]);
  const linhasAtuais = useRef(rows);
  linhasAtuais.current = rows;

  // The replied row may be far from the drawn ones: the list scrolls to its place and draws it there. A row the
  // window let go (the view has held messages as old as it) is read again with the pages around it first.
  // While the list goes to a row read again, scrolling reads no page (the list passes the ends of the window).
  const alvoAposLeitura = useRef<number | null>(null);
  const centrando = useRef(false);
  const mostrarMensagem = useCallback((alvo: number, imediato = false): boolean => {
    const indice = linhasAtuais.current.findIndex((l) => l.m.id === alvo);
    if (indice < 0) return false;
    grudarNoFim.current = false;
    // The focus goes to the row once it is drawn in its place (after whatever closes on the way: the viewer
    // gives the focus back first).
    lista.current?.centrar(
      indice,
      () => {
        centrando.current = false;
        requestAnimationFrame(() =>
          lista.current?.elemento()?.querySelector<HTMLElement>(`.linha[data-id="${Number(alvo)}"]`)?.focus({ preventScroll: true }),
        );
      },
      imediato,
    );
    setDestaque(alvo);
    if (temporizadorDoDestaque.current) clearTimeout(temporizadorDoDestaque.current);
    temporizadorDoDestaque.current = setTimeout(() => setDestaque(null), 1600);
    return true;
  }, []);
  const irParaMensagem = useCallback(
    (alvo: number) => {
      if (mostrarMensagem(alvo)) return;
      const j = atual.current.janela;
      const mais = () => avisar("info", "Essa mensagem é mais antiga. Role para cima para carregar.");
      if (j.menor == null || alvo < j.menor) return mais();
      const g = ++geracao.current;
      void paginasEmVolta(id, alvo)
        .then((r) => {
          if (!vivo.current || g !== geracao.current) return;
          if (!r) return mais();
          grudarNoFim.current = false;
          alvoAposLeitura.current = alvo;
          centrando.current = true;
          setTimeout(() => (centrando.current = false), 3000); // should the scroll never report its end
          // Where the pages read sit among those the view has met is not counted: above the window, they are
          // taken to end where it began.
          const acima = alvo < (idMaisAntigo(j.mensagens) ?? alvo) ? Math.max(0, j.acima - r.mensagens.length) : undefined;
          setJanela((atuais) => emOutroLugar(atuais, r.mensagens, !r.chegou, acima));
          if (r.chegou) setRecarga((x) => x + 1);
        })
        .catch(mais);
    },
    [id, mostrarMensagem],
  );

  // The pages around a row read again are drawn: the list is put on it at once (what showed before is gone).
  useLayoutEffect(() => {
    const alvo = alvoAposLeitura.current;
    if (alvo != null && mostrarMensagem(alvo, true)) alvoAposLeitura.current = null;
  }, [rows, mostrarMensagem]);

  const agir = useCallback(
    async (acao: NomeDaAcao, m: Mensagem) => {
      try {
        switch (acao) {
          case "responder":
            setResposta(m);
            setEditando(null);
            return;
          case "copiar":
            await navigator.clipboard.writeText(typeof m.content === "string" ? m.content : "");
            avisar("ok", "Texto copiado");
            return;
          case "editar":
            setEditando(m);
            setResposta(null);
            return;
          case "tentar":
            await tentarDeNovo(m);
            return;
          case "descartar":
            await descartarPendente(m);
            return;
          case "apagarTodos":
          case "apagarMim":
            await apagarMensagem(id, m, acao === "apagarTodos");
            return;
        }
      } catch (e) {
        avisar("erro", textoDoErro(e));
      }
    },
    [id],
  );

  const reagir = useCallback((m: Mensagem, emoji: string) => {
    void alternarReacao(m, emoji, estadoGeral.get().eu?.id ?? "");
  }, []);

  const abrirMidia = useCallback((m: Mensagem, anexo: string) => {
    const r = itensDoVisualizador(atual.current.mensagens, String(m.key ?? ""), anexo);
    if (r) setVisor(r);
  }, []);

  const responderComBotao = useCallback(
    async (m: Mensagem, botao: Botao) => {
      grudarNoFim.current = true;
      try {
        await responderBotao(id, m, botao);
      } catch (e) {
        avisar("erro", textoDoErro(e));
      }
    },
    [id],
  );

  const tirarResposta = () => {
    const r = atual.current.resposta;
    setResposta(null);
    return r;
  };

  const enviar = async (texto: string, opcoes: OpcoesDeEnvio | null) => {
    const alvo = atual.current.editando;
    if (alvo && typeof alvo.publicId === "string" && alvo.publicId) {
      setEditando(null);
      await editarMensagem(alvo, texto);
      return;
    }
    grudarNoFim.current = true;
    try {
      await enviarTexto(id, texto, tirarResposta(), opcoes);
      anunciar("Mensagem enviada");
    } catch (e) {
      avisar("erro", textoDoErro(e));
    }
  };

  const enviarUmaFigurinha = async (f: Figurinha) => {
    grudarNoFim.current = true;
    try {
      await enviarFigurinha(id, f, tirarResposta());
    } catch (e) {
      avisar("erro", textoDoErro(e));
    }
  };

  const soltar = (e: DragEvent) => {
    if (!temArquivos(e)) return;
    e.preventDefault();
    entradasDoArraste.current = 0;
    setArrastando(false);
    if (atual.current.bloqueado) return;
    void previa.lista.receberArquivos(Array.from(e.dataTransfer.files));
  };

  const chaves = useMemo(() => rows.filter((r) => r.m.type !== "SYSTEM").map((r) => String(r.m.key ?? "")), [rows]);
  const teclado = useFocoDasMensagens(chaves);
  const anuncio = useAnuncioDeChegada(mensagens, eu, !janela.destacada, janela.destacada ? (c.lastLocal ?? null) : null);
  const mencoes = useEstavel(p.nomesDosMembros);
  const reacoesDaConversa = useEstavel(c.reactions ?? null);
  const marcas = useEstavel({ deliveredUpToId: c.deliveredUpToId, readUpToId: c.readUpToId });
  const ctx = useMemo<ContextoDasBolhas>(
    () => ({
      eu,
      p,
      mencoes,
      reacoes: reacoesDaConversa,
      marcas,
      destaque,
      locais,
      tabulavel: teclado.tabulavel,
      aoAgir: agir,
      aoReagir: reagir,
      irPara: irParaMensagem,
      abrirMidia,
      aoBotao: responderComBotao,
    }),
    [eu, p, mencoes, reacoesDaConversa, marcas, destaque, locais, teclado.tabulavel, agir, reagir, irParaMensagem, abrirMidia, responderComBotao],
  );
  const outrosDigitando = Object.keys(digitando ?? {}).some((u) => u !== eu);
  const aviso = avisoNoLugarDoCompositor(c, p);
  const contador = noFim ? 0 : naoLidasCarregadas(mensagens, eu, c.lastReadMessageId);

  return (
    <section
      className="conversa"
      onDragEnter={(e) => {
        if (p.bloqueado || !temArquivos(e)) return;
        entradasDoArraste.current++;
        setArrastando(true);
      }}
      onDragOver={(e) => {
        if (!p.bloqueado && temArquivos(e)) e.preventDefault();
      }}
      onDragLeave={(e) => {
        if (!temArquivos(e)) return;
        entradasDoArraste.current = Math.max(0, entradasDoArraste.current - 1);
        if (entradasDoArraste.current === 0) setArrastando(false);
      }}
      onDrop={soltar}
    >
      <Topo conversa={c} p={p} eu={eu} painelAberto={painelAberto} alternarPainel={alternarPainel} />

      <ListaDeMensagens
        ref={lista}
        linhas={rows}
        ctx={ctx}
        inicioAlcancado={inicioAlcancado && (janela.menor == null || (idMaisAntigo(mensagens) ?? janela.menor) <= janela.menor)}
        posicaoInicial={janela.acima}
        totalDeLinhas={janela.acima + rows.length + janela.abaixo}
        carregando={carregando}
        outrosDigitando={outrosDigitando}
        grudarNoFim={grudarNoFim}
        aoRolar={rolar}
        aoVerLinhas={p.canal ? verLinhas : null}
        aoTeclar={teclado.aoTeclar}
        aoFocar={teclado.aoFocar}
      />

      <div className="so-leitor" aria-live="polite">
        {anuncio && <p key={anuncio.vez}>{anuncio.texto}</p>}
      </div>

      {!noFim && (
        <button
          type="button"
          className="ir-fim"
          aria-label="Ir para o fim"
          onClick={irAoFim}
        >
          <Icone nome="baixo" />
          {contador > 0 && <span className="ir-fim-contador">{contador}</span>}
        </button>
      )}

      {aviso ? (
        <div className="aviso-compositor vidro">{aviso}</div>
      ) : (
        <Compositor
          conversa={id}
          resposta={resposta}
          editando={editando}
          eu={eu}
          cancelar={() => {
            setResposta(null);
            setEditando(null);
          }}
          enviar={(t, o) => void enviar(t, o)}
          lentoAte={lentoAte(mensagens, eu, p.lentoSegundos)}
          anexar={() => void previa.lista.anexar()}
          rascunho={typeof c.draft?.text === "string" ? c.draft.text : null}
          figurinha={p.podeFigurinha ? (f) => void enviarUmaFigurinha(f) : null}
          nomeDaConversa={c.title || "Conversa"}
        />
      )}

      {(arrastando || previa.preparando) && (
        <div className={previa.preparando ? "soltar-aqui fraco" : "soltar-aqui"}>
          {previa.preparando ? (
            <Girando />
          ) : (
            <>
              <Icone nome="arquivo" tamanho={34} />
              <span>Solte para mandar nesta conversa</span>
            </>
          )}
        </div>
      )}

      {previa.arquivos.length > 0 && (
        <PreviaEnvio
          arquivos={previa.arquivos}
          tirar={(localId) => previa.lista.tirar(localId)}
          cancelar={() => previa.lista.cancelar()}
          enviar={(legenda, opcoes) => {
            grudarNoFim.current = true;
            void previa.lista.enviarLote(legenda, opcoes, tirarResposta()).catch((e) => avisar("erro", textoDoErro(e)));
          }}
        />
      )}

      {visor && (
        <Visualizador
          itens={visor.itens}
          indice={visor.indice}
          locais={locais}
          eu={eu}
          fechar={() => setVisor(null)}
          irPara={irParaMensagem}
        />
      )}
    </section>
  );
}
