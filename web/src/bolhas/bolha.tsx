// `bolha`: one stored message in the conversation view. It draws and reports the user's actions; the view decides
// permissions and grouping and carries the actions out.
import { memo, useState, type FocusEvent } from "react";
import { Icone, MarcasDeEntrega } from "../componentes";
import {
  cortarTexto,
  exibirCurto,
  horaCurta,
  limitarMarcas,
  nomeDaMensagem,
  previaDaMensagem,
  textoDoEvento,
  TRECHO_VISIVEL,
  type EstadoDeEntrega,
} from "../formatos";
import { useGeral } from "../estado/geral";
import { avisar } from "../estado/avisos";
import type { Mensagem, MidiaLocal } from "../nativo";
import { enderecoLocal } from "../anexos/endereco";
import { SpoilerMidia } from "../anexos/capaDeSpoiler";
import { UmaVez } from "../anexos/controleUmaVez";
import { estadoTraducao, textoTraduzivel, traduzirMensagem, useTraducao, verOriginal } from "../traducao";
import { TileDoAnexo } from "./anexo";
import { classeDaGrade, tilesDesenhados } from "./anexos";
import { BarraDeAcoes } from "./barra";
import { CartaoDoLink, Enquete, FigurinhaDaBolha, Localizacao } from "./corpo";
import {
  botoesDaBarra,
  botoesDeNegocio,
  classesDaBolha,
  classesDaLinha,
  corpoDaBolha,
  derivar,
  faixaDaResposta,
  iconeDoSistema,
  itensDaMeta,
  reservaDaMeta,
  listaRapida,
  mostraEncaminhada,
  nomeDoRemetente,
  reacoesDaLinha,
  temMaisEmojis,
  type AjusteDeReacoes,
  type BotaoDeNegocio,
  type Faixa as FaixaDaResposta,
  type ItemDaMeta,
  type NomeDaAcao,
} from "./regras";
import { TextoRico } from "./textoRico";
import "./bolhas.css";

export interface PropsDaBolha {
  mensagem: Mensagem;
  eu: string;
  grupo: boolean;
  inicio: boolean;
  status: EstadoDeEntrega | null;
  podeEditar: boolean;
  podeApagarTodos: boolean;
  destaque: boolean;
  mencoes: readonly string[];
  canal: boolean;
  reacoes: AjusteDeReacoes | null;
  locais: Record<string, MidiaLocal>;
  aoAgir: (acao: NomeDaAcao, m: Mensagem) => void;
  aoReagir: (m: Mensagem, emoji: string) => void;
  irPara: (id: number) => void;
  abrirMidia: (m: Mensagem, anexo: string) => void;
  aoBotao?: ((m: Mensagem, botao: BotaoDeNegocio) => void) | null;
  // The one row that Tab reaches in the list; arrow keys move between rows (the list handles them).
  focavel?: boolean;
}

// While the row itself has the focus its content stays out of the accessible tree: the row's name already
// says sender, text, time and state, and a screen reader that finds children under a focused list item does
// not speak it. Once the focus goes into a control of the row, the content is there again.
function useConteudoDaLinha() {
  const [dentro, setDentro] = useState(false);
  return {
    oculto: dentro ? undefined : (true as const),
    aoFocar: (e: FocusEvent<HTMLElement>) => setDentro(e.target !== e.currentTarget),
    aoSair: (e: FocusEvent<HTMLElement>) => {
      if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDentro(false);
    },
  };
}

function LinhaDoSistema({ mensagem, eu }: { mensagem: Mensagem; eu: string }) {
  const texto = textoDoEvento(mensagem.content, eu);
  const icone = iconeDoSistema(texto);
  return (
    <div className="linha-sistema" role="listitem">
      <span>
        {icone && <Icone nome={icone} tamanho={13} />}
        {texto}
      </span>
    </div>
  );
}

function Meta({ itens, hora, status }: { itens: ItemDaMeta[]; hora: string; status: EstadoDeEntrega | null }) {
  return (
    <span className="bolha-meta">
      {itens.map((i) => {
        switch (i.tipo) {
          case "assinatura":
            return <span key="a" className="meta-assinatura">{i.texto}</span>;
          case "vistas":
            return (
              <span key="v" className="meta-vistas" title="Visualizações">
                <Icone nome="olho" tamanho={13} /> {i.total}
              </span>
            );
          case "temporaria":
            return (
              <span key="t" title="Mensagem temporária">
                <Icone nome="relogio" tamanho={12} />
              </span>
            );
          case "semSom":
            return (
              <span key="s" title="Enviada sem som">
                <Icone nome="mudo" tamanho={12} />
              </span>
            );
          case "automatica":
            return <span key="m" title={i.dica}>automática</span>;
          case "editada":
            return <span key="e">editada</span>;
        }
      })}
      <span className="meta-hora">{hora}</span>
      {status && <MarcasDeEntrega estado={status} />}
    </span>
  );
}

// A very long text is drawn in parts, each "Mostrar mais" adding one: laying out a megabyte at once would hold the
// page for seconds when its conversation opens.
function TextoLongo({ texto, nomes }: { texto: string; nomes?: readonly string[] }) {
  const [limite, setLimite] = useState(TRECHO_VISIVEL);
  const visivel = limitarMarcas(cortarTexto(texto, limite));
  const cortado = texto.length > limite;
  return (
    <>
      <TextoRico texto={visivel} nomes={nomes} />
      {cortado && (
        <>
          {"… "}
          <button
            type="button"
            className="bolha-mais"
            onClick={(e) => {
              e.stopPropagation();
              setLimite((l) => l + TRECHO_VISIVEL);
            }}
          >
            Mostrar mais
          </button>
        </>
      )}
    </>
  );
}

function Faixa({ faixa }: { faixa: FaixaDaResposta }) {
  return (
    <>
      <span className="resposta-nome" style={{ ["--cor-do-nome" as string]: faixa.cor }}>
        {exibirCurto(faixa.titulo)}
      </span>
      <span className={faixa.citacao ? "resposta-texto citacao" : "resposta-texto"}>{exibirCurto(faixa.texto)}</span>
    </>
  );
}

function Traducao({ chave }: { chave: string }) {
  const aberta = useTraducao((e) => e.abertas[chave]);
  if (!aberta) return null;
  return (
    <div className="bolha-traducao">
      <div className="traducao-cabeca">
        <Icone nome="traduzir" tamanho={12} />
        <span>
          {" Traduzido"}
          {aberta.from ? ` do ${String(aberta.from).toUpperCase()}` : ""}
        </span>
        <button type="button" className="traducao-original" onClick={() => verOriginal(chave)}>
          Ver original
        </button>
      </div>
      <div className="traducao-texto">{aberta.text}</div>
    </div>
  );
}

export const Bolha = memo(function Bolha(p: PropsDaBolha) {
  const m = p.mensagem;
  const chave = String(m.key ?? "");
  const vistas = useGeral((e) => (p.canal && typeof m.id === "number" ? e.vistas[m.id] : undefined));
  const ligada = useTraducao((e) => e.ligada === true);
  const aberta = useTraducao((e) => !!e.abertas[chave]);
  const traduzindo = useTraducao((e) => !!e.traduzindo[chave]);
  const conteudo = useConteudoDaLinha();

  if (m.type === "SYSTEM") return <LinhaDoSistema mensagem={m} eu={p.eu} />;

  const d = derivar(m, p.eu);
  const nome = nomeDoRemetente(m, d, p);
  const faixa = faixaDaResposta(m, d, p.eu);
  const corpo = corpoDaBolha(m, d, p.eu);
  const negocio = botoesDeNegocio(m, d, !!p.aoBotao);
  const reacoes = reacoesDaLinha(m, d, p.eu);
  const botoes = botoesDaBarra(d, {
    podeEditar: p.podeEditar,
    podeApagarTodos: p.podeApagarTodos,
    reacoes: p.reacoes,
    traducaoLigada: ligada,
    traduzivel: ligada && !!textoTraduzivel(m),
    traducaoAberta: aberta,
  });
  const itensMeta = itensDaMeta(m, d, { canal: p.canal, vistas });
  const hora = horaCurta(m.createdAt);
  const statusMeta = d.minha && !d.apagada ? p.status : null;
  const meta = <Meta itens={itensMeta} hora={hora} status={statusMeta} />;
  // The spacer at the end of the text is as wide as the meta line drawn beside it ("editada", a view count, a
  // signature, a larger text size), never less than its fixed width; its texts are drawn by the stylesheet, so
  // they are no part of the bubble's text.
  const reserva = reservaDaMeta(itensMeta, hora, !!statusMeta);
  const espaco = (
    <span
      className={d.minha ? "bolha-espaco minha" : "bolha-espaco"}
      data-meta={reserva.texto}
      style={{ ["--meta-extra" as string]: `${reserva.extra}px` }}
    />
  );

  const locaisDoAnexo = (id: string) => {
    const l = p.locais[id];
    return l ? { arquivo: enderecoLocal(l.arquivo), miniatura: enderecoLocal(l.miniatura) } : null;
  };
  const grade = d.anexos.length > 0 && (
    <div className={classeDaGrade(d.anexos.length)}>
      {tilesDesenhados(d.anexos).map((a) => (
        <TileDoAnexo
          key={a.id}
          anexo={a}
          local={locaisDoAnexo(a.id)}
          caminhoLocal={p.locais[a.id]?.arquivo ?? null}
          forma={d.forma}
          unico={d.anexos.length === 1}
          abrir={() => p.abrirMidia(m, a.id)}
        />
      ))}
    </div>
  );

  const traduzir = async () => {
    if (estadoTraducao.get().abertas[chave]) return verOriginal(chave);
    const erro = await traduzirMensagem(m);
    if (erro) avisar("erro", erro);
  };

  return (
    <div
      className={classesDaLinha(d, p.inicio, p.destaque)}
      data-id={d.temId ? m.id : undefined}
      data-chave={chave}
      role="listitem"
      tabIndex={p.focavel ? 0 : -1}
      onFocus={conteudo.aoFocar}
      onBlur={conteudo.aoSair}
      aria-label={nomeDaMensagem({
        minha: d.minha,
        remetente: exibirCurto(m.senderName),
        texto: exibirCurto(previaDaMensagem(m, p.eu)),
        hora: horaCurta(m.createdAt),
        entrega: d.minha && !d.apagada ? p.status : null,
        editada: !!m.editedAt && !d.apagada,
      })}
    >
      <div className={classesDaBolha(m, d)} aria-hidden={conteudo.oculto}>
        {nome && (
          <div className="bolha-nome" style={{ ["--cor-do-nome" as string]: nome.cor }}>
            {exibirCurto(nome.nome)}
          </div>
        )}
        {mostraEncaminhada(m, d) && (
          <div className="bolha-encaminhada">
            <Icone nome="responder" tamanho={12} /> Encaminhada
          </div>
        )}
        {faixa &&
          (m.replyTo ? (
            <button
              type="button"
              className="bolha-resposta"
              style={{ borderLeftColor: faixa.cor }}
              onClick={() => faixa.alvo != null && p.irPara(faixa.alvo)}
            >
              <Faixa faixa={faixa} />
            </button>
          ) : (
            <div className="bolha-resposta fixa" style={{ borderLeftColor: faixa.cor }}>
              <Faixa faixa={faixa} />
            </div>
          ))}
        {d.soFigurinha && <FigurinhaDaBolha mensagem={m} />}
        {d.umaVez && <UmaVez mensagem={m} eu={p.eu} />}
        {grade && (m.spoiler ? <SpoilerMidia chave={chave}>{grade}</SpoilerMidia> : grade)}
        {corpo?.tipo === "apagada" && (
          <div className="bolha-texto apagada-texto">
            <Icone nome="alerta" tamanho={13} /> {corpo.texto}
            {espaco}
          </div>
        )}
        {corpo?.tipo === "indisponivel" && (
          <div className="bolha-texto indisponivel">
            <Icone nome="celular" tamanho={13} /> Mensagem indisponível neste computador
            {espaco}
          </div>
        )}
        {corpo?.tipo === "enquete" && <Enquete mensagem={m} eu={p.eu} />}
        {corpo?.tipo === "local" && <Localizacao mensagem={m} />}
        {corpo?.tipo === "contato" && (
          <div className="bolha-texto">
            {corpo.texto}
            {espaco}
          </div>
        )}
        {corpo?.tipo === "texto" && (
          <div className="bolha-texto">
            <TextoLongo texto={corpo.texto} nomes={p.mencoes} />
            {espaco}
          </div>
        )}
        {m.meta?.buttonReply && !d.apagada && (
          <div className="bolha-botao-resposta">
            <Icone nome="responder" tamanho={12} /> Resposta pelo botão
          </div>
        )}
        {m.meta?.link && d.texto && <CartaoDoLink link={m.meta.link} />}
        {!d.apagada && !m.unavailable && <Traducao chave={chave} />}
        {meta}
        {botoes.length > 0 && (
          <BarraDeAcoes
            botoes={botoes}
            rapidas={listaRapida(p.reacoes)}
            maisEmojis={temMaisEmojis(p.reacoes)}
            traduzindo={traduzindo}
            agir={(a) => p.aoAgir(a, m)}
            reagir={(e) => p.aoReagir(m, e)}
            traduzir={() => void traduzir()}
          />
        )}
      </div>
      {negocio && (
        <div className="botoes-negocio" aria-hidden={conteudo.oculto}>
          {negocio.botoes.map((b) => (
            <button key={b.id} type="button" disabled={negocio.desligados} onClick={() => p.aoBotao?.(m, b)}>
              <Icone nome="responder" tamanho={13} /> {b.title}
            </button>
          ))}
        </div>
      )}
      {m.localStatus === "FAILED" && (
        <div className="falha-acoes" aria-hidden={conteudo.oculto}>
          <span>Não foi enviada.</span>
          <button type="button" onClick={() => p.aoAgir("tentar", m)}>
            Tentar de novo
          </button>
          <button type="button" onClick={() => p.aoAgir("descartar", m)}>
            Descartar
          </button>
        </div>
      )}
      {reacoes.length > 0 && (
        <div className="reacoes" aria-hidden={conteudo.oculto}>
          {reacoes.map((r, i) => (
            <button key={i} type="button" className={r.minha ? "reacao minha" : "reacao"} onClick={() => p.aoReagir(m, r.emoji)}>
              {r.rotulo}
            </button>
          ))}
        </div>
      )}
    </div>
  );
});
