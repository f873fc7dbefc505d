// `lista`: the conversation list column: header with the connection chip, search, tabs, the phone-history
// strip, the archived row and the rows. It owns the selected tab, the search text and the folders.
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { Icone } from "../../componentes/icones";
import { useGeral, type Conexao } from "../../estado/geral";
import { teclaComando } from "../../formatos";
import { nativo, type Conversa } from "../../nativo";
import { servico } from "../../servico";
import { regiaoDeArraste } from "../../shell";
import { LinhaDaConversa } from "./linha";
import {
  abaValida, abasDaLista, contarArquivadas, filtrarConversas, idsDeEmpresas, mostraLinhaArquivadas,
  pastasDaResposta, precisaDeEmpresas, textoSemResultado, type IdDaAba, type Pasta,
} from "./lista.logica";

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

function ChipDeConexao() {
  const conexao = useGeral((e) => e.conexao);
  const sincronizando = useGeral((e) => e.sincronizando);
  const rotulo =
    conexao === "conectando" ? "Conectando" : conexao === "desconectado" ? "Offline" : sincronizando ? "Atualizando" : null;
  return (
    <span className={`chip-conexao ${conexao}`} title={DICA_DA_CONEXAO[conexao]}>
      <span className="chip-ponto" />
      {rotulo && <span className="chip-rotulo">{rotulo}</span>}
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
  const versaoConversas = useGeral((e) => e.versaoConversas);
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

      <div className="lista-rolagem" role="list" aria-label={arquivadas ? "Arquivadas" : "Conversas"}>
        {linhaArquivadas && (
          <button type="button" className="linha-da-lista linha-arquivadas" onClick={alternarArquivadas}>
            <span className="linha-arquivo">
              <Icone nome="arquivo" tamanho={20} />
            </span>
            <span className="linha-titulo">Arquivadas</span>
            <span className="linha-quantas">{nArquivadas}</span>
          </button>
        )}
        {linhas.map((c, i) => (
          <LinhaDaConversa key={c.id} conversa={c} posicao={i} ativa={c.id === aberta} eu={eu} abrir={abrir} />
        ))}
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
