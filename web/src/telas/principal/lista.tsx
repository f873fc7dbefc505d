// `lista`: the conversation list column: header with the connection chip, search, tabs, the phone-history
// strip, the archived row and the rows. It owns the selected tab, the search text and the folders.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Icone } from "../../componentes/icones";
import { useGeral, type Conexao } from "../../estado/geral";
import { useGeralQuandoVisivel } from "../../estado/visivel";
import { teclaComando } from "../../formatos";
import { nativo, type Conversa } from "../../nativo";
import { servico } from "../../servico";
import { anunciar } from "../../estado/anunciar";
import { regiaoDeArraste } from "../../shell";
import { LinhaDaConversa } from "./linha";
import {
  abaValida, abasDaLista, contarArquivadas, filtrarConversas, idsDeEmpresas, mostraLinhaArquivadas,
  pastasDaResposta, precisaDeEmpresas, textoSemResultado, type IdDaAba, type Pasta,
} from "./lista.logica";

const ALTURA_DA_LINHA = 66; // until a row is measured

export interface PropsDaLista {
  conversas: Conversa[];
  arquivadas: boolean;
  alternarArquivadas: () => void;
  abrir: (id: string) => void;
  nova: () => void;
  refBusca: RefObject<HTMLInputElement>;
}

const DICA_DA_CONEXAO: Record<Conexao, string> = {
  conectado: "Conectado",
  conectando: "Conectando…",
  desconectado: "Sem conexão",
};

// A lost connection, and its return, are said aloud: the chip alone changes colour where nobody may be looking.
function useAnuncioDaConexao(conexao: Conexao) {
  const antes = useRef(conexao);
  const perdida = useRef(false);
  useEffect(() => {
    const era = antes.current;
    antes.current = conexao;
    // A lost channel is retried at once ("conectando") and may never be reported as down: losing "conectado"
    // is what counts, and the return is said only after a loss was.
    if (era === "conectado" && conexao !== "conectado") {
      perdida.current = true;
      anunciar(DICA_DA_CONEXAO[conexao]);
    } else if (conexao === "desconectado" && era !== "desconectado") anunciar(DICA_DA_CONEXAO.desconectado);
    else if (conexao === "conectado" && perdida.current) {
      perdida.current = false;
      anunciar(DICA_DA_CONEXAO.conectado);
    }
  }, [conexao]);
}

function ChipDeConexao() {
  const conexao = useGeral((e) => e.conexao);
  useAnuncioDaConexao(conexao);
  const sincronizando = useGeralQuandoVisivel((e) => e.sincronizando);
  const rotulo =
    conexao === "conectando" ? "Conectando" : conexao === "desconectado" ? "Offline" : sincronizando ? "Atualizando" : null;
  return (
    <span className={`chip-conexao ${conexao}`} title={DICA_DA_CONEXAO[conexao]} role="status" aria-label={DICA_DA_CONEXAO[conexao]}>
      <span className="chip-ponto" aria-hidden="true" />
      {rotulo && (
        <span className="chip-rotulo" aria-hidden="true">
          {rotulo}
        </span>
      )}
    </span>
  );
}

function FaixaDoHistorico() {
  const historico = useGeral((e) => e.historico);
  if (historico !== "esperando" && historico !== "trazendo") return null;
  return (
    <div className="faixa-historico">
      <Icone nome="celular" tamanho={20} />
      <div>
        <div className="faixa-titulo">{historico === "esperando" ? "Esperando o celular…" : "Trazendo suas conversas…"}</div>
        <div className="faixa-texto">Deixe o app aberto no celular por alguns segundos</div>
      </div>
    </div>
  );
}

// The folders, fetched when the list is first shown and on every folder change; a failure keeps the last ones.
function usePastas(aoChegar: (pastas: Pasta[]) => void): Pasta[] {
  const versaoPastas = useGeral((e) => e.versaoPastas);
  const [pastas, setPastas] = useState<Pasta[]>([]);
  const pedido = useRef(0);
  useEffect(() => {
    const meu = ++pedido.current;
    servico
      .pastas()
      .then((r) => {
        if (meu !== pedido.current) return;
        const novas = pastasDaResposta(r);
        setPastas(novas);
        aoChegar(novas);
      })
      .catch(() => {});
    return () => {
      pedido.current++;
    };
  }, [versaoPastas]);
  return pastas;
}

// Ids of stored business accounts, read only while some folder includes the type "BUSINESS".
function useEmpresas(pastas: Pasta[]): ReadonlySet<string> {
  const versaoConversas = useGeralQuandoVisivel((e) => e.versaoConversas);
  const [empresas, setEmpresas] = useState<ReadonlySet<string>>(() => new Set());
  const pedido = useRef(0);
  const precisa = precisaDeEmpresas(pastas);
  useEffect(() => {
    if (!precisa) return;
    const meu = ++pedido.current;
    nativo.banco
      .usuarios()
      .then((u) => {
        if (meu === pedido.current) setEmpresas(idsDeEmpresas(u));
      })
      .catch(() => {});
    return () => {
      pedido.current++;
    };
  }, [pastas, versaoConversas, precisa]);
  return empresas;
}

export function Lista({ conversas, arquivadas, alternarArquivadas, abrir, nova, refBusca }: PropsDaLista) {
  const aberta = useGeral((e) => e.aberta);
  const eu = useGeral((e) => e.eu?.id ?? "");
  const [aba, setAba] = useState<IdDaAba>("tudo");
  const [busca, setBusca] = useState("");
  const pastas = usePastas((novas) => setAba((a) => abaValida(a, novas)));
  const empresas = useEmpresas(pastas);

  const abas = useMemo(() => abasDaLista(pastas), [pastas]);
  const linhas = useMemo(
    () => filtrarConversas(conversas, { aba, busca, arquivadas, pastas, empresas }),
    [conversas, aba, busca, arquivadas, pastas, empresas],
  );
  const nArquivadas = useMemo(() => contarArquivadas(conversas), [conversas]);
  const linhaArquivadas = mostraLinhaArquivadas({ aba, busca, arquivadas }, nArquivadas);
  const vazio = !linhas.length && !linhaArquivadas ? textoSemResultado(busca, conversas.length) : null;

  // Only the rows near the viewport are drawn; the "Arquivadas" row above them scrolls with them.
  const rolagem = useRef<HTMLDivElement>(null);
  const caixa = useRef<HTMLDivElement>(null);
  const [margem, setMargem] = useState(0);
  useLayoutEffect(() => {
    const topo = caixa.current?.offsetTop ?? 0;
    if (topo !== margem) setMargem(topo);
  });
  const janela = useVirtualizer({
    count: linhas.length,
    getScrollElement: () => rolagem.current,
    estimateSize: () => ALTURA_DA_LINHA,
    getItemKey: (i) => linhas[i].id,
    overscan: 8,
    scrollMargin: margem,
  });
  // The conversation opened from the keyboard (or anywhere else) is brought into view when it is off screen.
  const indiceAberta = aberta ? linhas.findIndex((c) => c.id === aberta) : -1;
  useEffect(() => {
    if (indiceAberta >= 0) janela.scrollToIndex(indiceAberta, { align: "auto" });
  }, [aberta]); // eslint-disable-line react-hooks/exhaustive-deps
  // Rows drawn by scrolling come in at once; the entrance is for the list as it first shows.
  const [rolou, setRolou] = useState(false);

  return (
    <section className="lista vidro">
      <header className="lista-cabecalho" {...regiaoDeArraste}>
        {arquivadas ? (
          <button type="button" className="lista-voltar" onClick={alternarArquivadas}>
            <Icone nome="voltar" tamanho={18} />
            <span>Arquivadas</span>
          </button>
        ) : (
          <h1 className="lista-titulo" {...regiaoDeArraste}>
            Conversas
          </h1>
        )}
        <ChipDeConexao />
        <span className="lista-espaco" {...regiaoDeArraste} />
        <button
          type="button"
          className="botao-icone"
          title={`Nova conversa (${teclaComando}N)`}
          aria-label={`Nova conversa (${teclaComando}N)`}
          onClick={nova}
        >
          <Icone nome="nova" />
        </button>
      </header>

      <label className="lista-busca">
        <Icone nome="busca" tamanho={17} />
        <input
          ref={refBusca}
          type="text"
          placeholder="Buscar conversa"
          aria-label="Buscar conversa"
          spellCheck={false}
          autoComplete="off"
          value={busca}
          onChange={(e) => setBusca(e.target.value)}
        />
        {busca ? (
          <button
            type="button"
            className="lista-limpar"
            aria-label="Limpar"
            onClick={() => {
              setBusca("");
              refBusca.current?.focus();
            }}
          >
            <Icone nome="fechar" tamanho={14} traco={2} />
          </button>
        ) : (
          <kbd>{teclaComando}K</kbd>
        )}
      </label>

      {!arquivadas && (
        <div className="lista-abas" role="tablist">
          {abas.map((a) => (
            <button
              key={a.id}
              type="button"
              role="tab"
              aria-selected={a.id === aba}
              className={`lista-aba${a.id === aba ? " ativa" : ""}`}
              onClick={() => setAba(a.id)}
            >
              {a.rotulo}
            </button>
          ))}
        </div>
      )}

      <FaixaDoHistorico />

      <div
        className={rolou ? "lista-rolagem rolou" : "lista-rolagem"}
        ref={rolagem}
        onScroll={() => rolou || setRolou(true)}
      >
        {linhaArquivadas && (
          <button type="button" className="linha-da-lista linha-arquivadas" onClick={alternarArquivadas}>
            <span className="linha-arquivo">
              <Icone nome="arquivo" tamanho={20} />
            </span>
            <span className="linha-titulo">Arquivadas</span>
            <span className="linha-quantas">{nArquivadas}</span>
          </button>
        )}
        <div className="lista-janela" ref={caixa} style={{ height: janela.getTotalSize() }} role="list" aria-label={arquivadas ? "Arquivadas" : "Conversas"}>
          {janela.getVirtualItems().map((it) => {
            const c = linhas[it.index];
            return (
              <div key={it.key} className="lista-item" role="none" data-index={it.index} ref={janela.measureElement} style={{ top: it.start - margem }}>
                <LinhaDaConversa conversa={c} posicao={it.index} ativa={c.id === aberta} eu={eu} abrir={abrir} />
              </div>
            );
          })}
        </div>
        {vazio && (
          <div className="lista-vazia">
            {vazio.tipo !== "filtro" && <Icone nome={vazio.tipo === "busca" ? "busca" : "conversas"} tamanho={30} />}
            <p>{vazio.texto}</p>
            {vazio.tipo === "vazia" && (
              <button type="button" className="botao" onClick={nova}>
                Começar uma conversa
              </button>
            )}
          </div>
        )}
      </div>
    </section>
  );
}
