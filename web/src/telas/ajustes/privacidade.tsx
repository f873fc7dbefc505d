// The privacy block of the settings and its exceptions editor `excecoesDePrivacidade`.
import { useEffect, useMemo, useRef, useState } from "react";
import { Avatar, Icone, Modal } from "../../componentes";
import { avisar } from "../../estado/avisos";
import { meuId } from "../../estado/geral";
import type { Usuario } from "../../nativo";
import { servico, textoDoErro, type CampoDePrivacidade } from "../../servico";
import { criarBuscaDeUsuarios, type EstadoDaBusca } from "../principal/buscaDeUsuarios";
import {
  botoesDeExcecao, camposDePrivacidade, carregarPrivacidade, incluirNaLista, lerRegra, modosDePrivacidade,
  ofertasDaBusca, salvarRegra, tirarDaLista, tituloDoLado, usePrivacidade, type Lado, type Modo,
} from "./regrasDePrivacidade";

export function BlocoDePrivacidade() {
  const estado = usePrivacidade((e) => e);
  const [editor, setEditor] = useState<{ campo: CampoDePrivacidade; lado: Lado } | null>(null);
  useEffect(() => {
    void carregarPrivacidade();
  }, []);

  if (estado.fase === "falhou") return null;
  if (estado.fase === "carregando") return <p className="ajustes-nota">Carregando a privacidade…</p>;
  if (!estado.disponivel) return <p className="ajustes-nota">As novas opções de privacidade chegam em breve.</p>;

  const mudarModo = (campo: CampoDePrivacidade, mode: Modo) =>
    void salvarRegra(campo, { mode }).catch((e) => avisar("erro", textoDoErro(e)));

  return (
    <>
      {camposDePrivacidade.map(({ campo, icone, titulo, pergunta }) => {
        const regra = lerRegra(estado.regras[campo]);
        return (
          <div key={campo} className="ajuste privacidade">
            <span className="ajuste-icone"><Icone nome={icone} tamanho={18} /></span>
            <span className="ajuste-textos">
              <strong>{titulo}</strong>
              <span>{pergunta}</span>
              <span className="privacidade-excecoes">
                {botoesDeExcecao(regra).map(({ lado, rotulo }) => (
                  <button key={lado} type="button" className="privacidade-excecao" aria-label={`${titulo}: ${rotulo}`}
                    onClick={() => setEditor({ campo, lado })}>
                    {rotulo}
                  </button>
                ))}
              </span>
            </span>
            <select className="ajustes-escolha" value={regra.mode} aria-label={titulo}
              onChange={(e) => mudarModo(campo, e.currentTarget.value as Modo)}>
              {modosDePrivacidade.map(({ modo, rotulo }) => <option key={modo} value={modo}>{rotulo}</option>)}
            </select>
          </div>
        );
      })}
      <p className="ajustes-nota">“Minhas conversas” são as pessoas com quem você já tem conversa individual.</p>
      {editor && (
        <ExcecoesDePrivacidade
          campo={editor.campo}
          lado={editor.lado}
          inicial={lerRegra(estado.regras[editor.campo])[editor.lado]}
          fechar={() => setEditor(null)}
        />
      )}
    </>
  );
}

export function ExcecoesDePrivacidade({ campo, lado, inicial, fechar }: {
  campo: CampoDePrivacidade;
  lado: Lado;
  inicial: Usuario[];
  fechar: () => void;
}) {
  const [lista, setLista] = useState<Usuario[]>(inicial);
  const [texto, setTexto] = useState("");
  const [busca, setBusca] = useState<EstadoDaBusca | null>(null);
  const [salvando, setSalvando] = useState(false);
  const campoDeBusca = useRef<HTMLInputElement>(null);
  const buscador = useMemo(
    () => criarBuscaDeUsuarios({ buscar: (q) => servico.buscarUsuarios(q), eu: meuId, aoMudar: setBusca }),
    [],
  );
  useEffect(() => {
    campoDeBusca.current?.focus();
    return () => buscador.encerrar();
  }, [buscador]);

  const digitar = (valor: string) => {
    setTexto(valor);
    buscador.digitar(valor);
  };
  const ofertas = ofertasDaBusca(busca?.resultados ?? [], lista);
  const salvar = async () => {
    setSalvando(true);
    try {
      await salvarRegra(campo, { [lado]: lista });
      fechar();
    } catch (e) {
      avisar("erro", textoDoErro(e));
      setSalvando(false);
    }
  };

  return (
    <Modal titulo={tituloDoLado(lado)} fechar={fechar} largura={440} classe="excecoes">
      <input ref={campoDeBusca} className="excecoes-busca" value={texto} placeholder="Procurar pessoa para incluir"
        aria-label="Procurar pessoa para incluir"
        onChange={(e) => digitar(e.currentTarget.value)} />
      <div className="excecoes-lista">
        {ofertas.map((u) => (
          <button key={u.id} type="button" className="excecoes-pessoa" onClick={() => {
            setLista((l) => incluirNaLista(l, u));
            digitar("");
            // The chosen offer leaves the list: the search goes on from the field.
            campoDeBusca.current?.focus();
          }}>
            <Avatar nome={u.name} url={u.avatarUrl} tamanho={36} />
            <span className="excecoes-nome"><strong>{u.name}</strong>{u.username ? <span>@{u.username}</span> : null}</span>
            <Icone nome="mais" tamanho={18} />
          </button>
        ))}
        {lista.map((u) => (
          <div key={u.id} className="excecoes-pessoa">
            <Avatar nome={u.name} url={u.avatarUrl} tamanho={36} />
            <span className="excecoes-nome"><strong>{u.name}</strong>{u.username ? <span>@{u.username}</span> : null}</span>
            <button type="button" className="botao-icone" title="Tirar" aria-label={`Tirar ${u.name ?? ""}`.trim()}
              onClick={(e) => {
                // The row goes with its button: the focus moves to the next row's button, else to the search.
                const linha = e.currentTarget.closest(".excecoes-pessoa");
                const vizinha = (linha?.nextElementSibling ?? linha?.previousElementSibling)?.querySelector<HTMLElement>("button");
                setLista((l) => tirarDaLista(l, u.id));
                (vizinha ?? campoDeBusca.current)?.focus();
              }}>
              <Icone nome="fechar" tamanho={16} />
            </button>
          </div>
        ))}
        {!ofertas.length && !lista.length && <p className="ajustes-nota">Ninguém na lista.</p>}
      </div>
      <div className="excecoes-botoes">
        <button type="button" className="botao secundario" onClick={fechar}>Cancelar</button>
        <button type="button" className="botao" disabled={salvando} onClick={() => void salvar()}>
          {salvando ? "Salvando…" : "Salvar"}
        </button>
      </div>
    </Modal>
  );
}
