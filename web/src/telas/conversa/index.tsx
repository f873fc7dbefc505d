// `conversa`: the conversation view in the main window's middle column: header, message list paged from the local
// store (and from the service when the store runs out), read marking, the bubble actions, the composer or the
// notice that replaces it, file drops and the media viewer. The main window mounts it afresh for each conversation.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { Girando, Icone } from "../../componentes";
import { estadoDeEntrega } from "../../formatos";
import { estadoGeral, useGeral } from "../../estado/geral";
import { avisar } from "../../estado/avisos";
import { limites } from "../../estado/limites";
import { nativo, type Conversa as RegistroDaConversa, type Mensagem, type MidiaLocal } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { guardarConversas, registrarMinhaLeitura } from "../../canal/ingestao";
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
import { Bolha } from "../../bolhas/bolha";
import type { NomeDaAcao } from "../../bolhas/regras";
import { Topo } from "./topo";
import { useAnuncioDeChegada } from "./anuncio";
import { useFocoDasMensagens } from "./focoDasMensagens";
import { alternarReacao, apagarMensagem, editarMensagem, paginaAnterior, primeiraPagina } from "./acoes";
import {
  ancoraDeNaoLidas,
  avisoNoLugarDoCompositor,
  idMaisAntigo,
  leitura,
  lentoAte,
  LIMIAR_DO_TOPO,
  linhas,
  naoLidasCarregadas,
  noFimDaLista,
  permissoes,
  podeApagarTodos,
  podeEditar,
} from "./logica";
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

  const [mensagens, setMensagens] = useState<Mensagem[]>([]);
  const [janela, setJanela] = useState<number>(limites.pagina);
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

  const lista = useRef<HTMLDivElement>(null);
  const grudarNoFim = useRef(true);
  const alturaAntes = useRef<number | null>(null);
  const ancora = useRef<number | null>(ancoraDeNaoLidas(c)); // fixed while the view lives
  const vivo = useRef(true);
  const atual = useRef({ mensagens, inicioAlcancado, carregando: false, resposta, editando, bloqueado: p.bloqueado });
  atual.current = { ...atual.current, mensagens, inicioAlcancado, resposta, editando, bloqueado: p.bloqueado };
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

  // The newest `janela` stored messages; a late answer of an older request is dropped. Besides the message
  // counter, a change of the conversation's last message reloads: a conversation update that carries the server
  // copy of a message just sent replaces the pending row while only the list's counter moves, and the
  // acknowledgement then finds nothing left to change.
  const pedido = useRef(0);
  const u = c.lastLocal;
  const ultima = u ? `${u.key ?? ""}|${u.id ?? ""}|${u.localStatus ?? ""}|${u.updatedAt ?? ""}` : "";
  useEffect(() => {
    const n = ++pedido.current;
    nativo.banco
      .mensagens(id, null, janela)
      .then((r) => {
        if (vivo.current && n === pedido.current) setMensagens(r);
      })
      .catch(() => {});
  }, [id, versao, janela, ultima]);

  // Local copies of the loaded attachments (and fresh links for those without one).
  useEffect(() => {
    let valido = true;
    locaisDaPagina(id, mensagens)
      .then((r) => {
        if (valido && Object.keys(r).length) setLocais((l) => ({ ...l, ...r }));
      })
      .catch(() => {});
    return () => {
      valido = false;
    };
  }, [id, mensagens]);

  // Channel rows count as seen once 60 % of them shows.
  useEffect(() => {
    const raiz = lista.current;
    if (!p.canal || !raiz || typeof IntersectionObserver === "undefined") return;
    const observador = new IntersectionObserver((entradas) => marcarVistas(id, idsVisiveis(entradas)), {
      root: raiz,
      threshold: 0.6,
    });
    raiz.querySelectorAll(".linha[data-id]").forEach((l) => observador.observe(l));
    return () => observador.disconnect();
  }, [id, p.canal, mensagens]);

  // Keep the reader in place after an older page, else stay at the bottom while pinned there.
  useLayoutEffect(() => {
    const el = lista.current;
    if (!el) return;
    if (alturaAntes.current != null) {
      el.scrollTop = el.scrollHeight - alturaAntes.current;
      alturaAntes.current = null;
    } else if (grudarNoFim.current) {
      el.scrollTop = el.scrollHeight;
    }
  }, [mensagens]);

  // Read marking, only while the window has the focus.
  useEffect(() => {
    if (!focada || !eu) return;
    const l = leitura(mensagens, eu, c);
    if (!l) return;
    if (l.recibo != null) agendarLida(id, l.recibo);
    registrarMinhaLeitura(id, l.posicao).catch(() => {});
  }, [id, mensagens, focada, eu, c.lastReadMessageId, c.unreadCount]); // eslint-disable-line react-hooks/exhaustive-deps

  const carregarAntigas = useCallback(async () => {
    const a = atual.current;
    if (a.carregando || a.inicioAlcancado || idMaisAntigo(a.mensagens) == null) return;
    a.carregando = true;
    setCarregando(true);
    const altura = lista.current?.scrollHeight ?? null;
    try {
      const r = await paginaAnterior(id, a.mensagens);
      if (!r || !vivo.current) return;
      if (r.inicioAlcancado) setInicioAlcancado(true);
      if (r.crescer) {
        alturaAntes.current = altura;
        setJanela((j) => j + limites.pagina);
      }
    } finally {
      atual.current.carregando = false;
      if (vivo.current) setCarregando(false);
    }
  }, [id]);

  const rolar = () => {
    const el = lista.current;
    if (!el) return;
    const fim = noFimDaLista(el);
    setNoFim(fim);
    grudarNoFim.current = fim;
    if (el.scrollTop < LIMIAR_DO_TOPO) void carregarAntigas();
  };

  const irParaMensagem = useCallback((alvo: number) => {
    const linha = lista.current?.querySelector(`.linha[data-id="${Number(alvo)}"]`);
    if (!linha) {
      avisar("info", "Essa mensagem é mais antiga. Role para cima para carregar.");
      return;
    }
    linha.scrollIntoView({ behavior: "smooth", block: "center" });
    // After whatever closes on the way (the viewer gives the focus back first).
    requestAnimationFrame(() => (linha as HTMLElement).focus({ preventScroll: true }));
    setDestaque(alvo);
    if (temporizadorDoDestaque.current) clearTimeout(temporizadorDoDestaque.current);
    temporizadorDoDestaque.current = setTimeout(() => setDestaque(null), 1600);
  }, []);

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

  const rows = useMemo(() => linhas(mensagens, ancora.current, eu), [mensagens, eu]);
  const chaves = useMemo(() => rows.filter((r) => r.m.type !== "SYSTEM").map((r) => String(r.m.key ?? "")), [rows]);
  const teclado = useFocoDasMensagens(chaves);
  const anuncio = useAnuncioDeChegada(mensagens, eu);
  const agora = Date.now();
  const outrosDigitando = Object.keys(digitando ?? {}).some((u) => u !== eu);
  const aviso = avisoNoLugarDoCompositor(c, p);
  const contador = noFim ? 0 : naoLidasCarregadas(mensagens, eu, c.lastReadMessageId);
  const marcas = { deliveredUpToId: c.deliveredUpToId, readUpToId: c.readUpToId };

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

      <div className="mensagens" ref={lista} onScroll={rolar} role="list" onKeyDown={teclado.aoTeclar} onFocus={teclado.aoFocar}>
        {inicioAlcancado ? (
          <div className="nota-inicio">
            <Icone nome="cadeado" tamanho={14} /> As mensagens ficam guardadas nos seus aparelhos. O servidor só repassa.
          </div>
        ) : (
          carregando && (
            <div className="carregando-antigas">
              <Girando pequeno />
            </div>
          )
        )}
        {rows.map(({ m, dia, divisor, inicio }) => {
          const minha = m.senderId === eu;
          return (
            <div key={String(m.key ?? m.id)} className="grupo-da-linha">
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
                eu={eu}
                grupo={p.grupal}
                inicio={inicio}
                status={minha ? estadoDeEntrega(m, marcas) : null}
                podeEditar={podeEditar(m, eu, agora)}
                podeApagarTodos={podeApagarTodos(m, eu, p, agora)}
                destaque={destaque != null && m.id === destaque}
                mencoes={p.nomesDosMembros}
                canal={p.canal}
                reacoes={c.reactions ?? null}
                locais={locais}
                aoAgir={agir}
                aoReagir={reagir}
                irPara={irParaMensagem}
                abrirMidia={abrirMidia}
                aoBotao={responderComBotao}
                focavel={String(m.key ?? "") === teclado.tabulavel}
              />
            </div>
          );
        })}
        {outrosDigitando && (
          <div className="linha linha-digitando">
            <div className="bolha digitando" aria-label="digitando">
              <span />
              <span />
              <span />
            </div>
          </div>
        )}
      </div>

      <div className="so-leitor" aria-live="polite">
        {anuncio && <p key={anuncio.vez}>{anuncio.texto}</p>}
      </div>

      {!noFim && (
        <button
          type="button"
          className="ir-fim"
          aria-label="Ir para o fim"
          onClick={() => lista.current?.scrollTo({ top: lista.current.scrollHeight, behavior: "smooth" })}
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
