// `visualizador`: the full-window media viewer over the conversation's images and videos: zoom and pan for
// images, keys, the thumbnails strip, save and copy.
import { useCallback, useEffect, useRef, useState, type MouseEvent as EventoDoMouse, type WheelEvent } from "react";
import { createPortal } from "react-dom";
import { Avatar, Girando, Icone, useFocoDoDialogo } from "../componentes";
import { teclaComando } from "../formatos";
import { regiaoDeArraste } from "../shell";
import { anunciar } from "../estado/anunciar";
import { TextoRico } from "../bolhas/textoRico";
import { enderecoLocal, type Locais } from "./endereco";
import { copiarComAviso, salvarMidia } from "./salvar";
import {
  PASSO_DA_RODA, PASSO_DO_BOTAO, ZOOM_DO_DUPLO_CLIQUE, ZOOM_MAXIMO, ZOOM_MINIMO, acaoDaTecla, fonteDaTira, fontesDoAnexo,
  limitarIndice, linhaDaData, nomeNoVisualizador, passoDeZoom, porcentagemDoZoom, textoIndisponivel,
  type ItemDoVisualizador,
} from "./visualizador.logica";
import "./anexos.css";

export interface PropsDoVisualizador {
  itens: ItemDoVisualizador[];
  indice: number;
  locais: Locais;
  eu: string;
  fechar: () => void;
  irPara: (id: number) => void;
}

const semPan = { x: 0, y: 0 };

export function Visualizador({ itens, indice: inicial, locais, eu, fechar, irPara }: PropsDoVisualizador) {
  const [indice, setIndice] = useState(inicial);
  const [zoom, setZoom] = useState(1);
  // A change of the zoom is said once it settles (a wheel turn makes many), by keys, buttons or wheel alike.
  const zoomDito = useRef(zoom);
  useEffect(() => {
    if (zoomDito.current === zoom) return;
    const t = setTimeout(() => {
      zoomDito.current = zoom;
      anunciar(porcentagemDoZoom(zoom));
    }, 250);
    return () => clearTimeout(t);
  }, [zoom]);
  const [pan, setPan] = useState(semPan);
  const [carregado, setCarregado] = useState(false);
  const [falhou, setFalhou] = useState(false);
  const [salvando, setSalvando] = useState(false);
  const [copiando, setCopiando] = useState(false);
  const [arrastando, setArrastando] = useState(false);
  const tira = useRef<HTMLDivElement>(null);

  const atual = Math.min(indice, itens.length - 1);
  const item = itens[atual];
  const imagem = item?.anexo.type !== "VIDEO";
  const fontes = item ? fontesDoAnexo(item.anexo, locais) : { midia: null, miniatura: null };
  const ocupado = salvando || copiando;

  const moverPara = (i: number) => {
    setIndice(limitarIndice(i, itens.length));
    setZoom(1);
    setPan(semPan);
    setCarregado(false);
    setFalhou(false);
  };
  const mudarZoom = useCallback((fator: number) => {
    setZoom((z) => {
      const novo = passoDeZoom(z, fator);
      if (novo <= ZOOM_MINIMO) setPan(semPan);
      return novo;
    });
  }, []);
  const zerar = () => {
    setZoom(1);
    setPan(semPan);
  };

  const salvar = async () => {
    if (!item || ocupado) return;
    setSalvando(true);
    try {
      await salvarMidia(item.anexo, item.m.createdAt, locais[String(item.anexo.id)]?.arquivo ?? null);
    } finally {
      setSalvando(false);
    }
  };
  const copiar = async () => {
    if (!item || !imagem || ocupado) return;
    setCopiando(true);
    try {
      await copiarComAviso(item.anexo, enderecoLocal(locais[String(item.anexo.id)]?.arquivo));
    } finally {
      setCopiando(false);
    }
  };
  const irParaMensagem = () => {
    if (typeof item?.m.id !== "number") return;
    fechar();
    irPara(item.m.id);
  };

  const caixa = useRef<HTMLDivElement>(null);
  // Opened by a click that left the focus on the page, closing puts it on the message shown last.
  const chaveAtual = useRef("");
  chaveAtual.current = String(item?.m.key ?? "");
  const prenderTab = useFocoDoDialogo(caixa, () =>
    document.querySelector<HTMLElement>(`.linha[data-chave="${CSS.escape(chaveAtual.current)}"]`),
  );

  // Keys are taken before any other handler of the page sees them.
  const teclas = useRef<(e: KeyboardEvent) => void>(() => {});
  teclas.current = (e: KeyboardEvent) => {
    const selecionado = !!globalThis.getSelection?.()?.toString();
    const acao = acaoDaTecla(e, zoom, selecionado);
    if (!acao) return;
    // Zoom and copy belong to images; on a video those keys go on to the player.
    if (!imagem && (acao === "zerarZoom" || acao === "aumentar" || acao === "diminuir" || acao === "copiar")) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    switch (acao) {
      case "fechar": return fechar();
      case "zerarZoom": return zerar();
      case "proxima": return moverPara(atual + 1);
      case "anterior": return moverPara(atual - 1);
      case "salvar": return void salvar();
      case "copiar": return void copiar();
      case "aumentar": return mudarZoom(PASSO_DO_BOTAO);
      case "diminuir": return mudarZoom(1 / PASSO_DO_BOTAO);
    }
  };
  useEffect(() => {
    const ouvir = (e: KeyboardEvent) => teclas.current(e);
    window.addEventListener("keydown", ouvir, true);
    return () => window.removeEventListener("keydown", ouvir, true);
  }, []);

  useEffect(() => {
    const ativa = tira.current?.querySelector(".ativa") as HTMLElement | null;
    ativa?.scrollIntoView?.({ behavior: "smooth", inline: "center", block: "nearest" });
  }, [atual]);

  // Dragging an enlarged image moves it by the pointer's movement divided by the zoom.
  const arrastar = (e: EventoDoMouse) => {
    if (zoom <= 1 || e.button !== 0) return;
    e.preventDefault();
    setArrastando(true);
    let x = e.clientX;
    let y = e.clientY;
    const mover = (ev: MouseEvent) => {
      const dx = ev.clientX - x;
      const dy = ev.clientY - y;
      x = ev.clientX;
      y = ev.clientY;
      setPan((p) => ({ x: p.x + dx / zoom, y: p.y + dy / zoom }));
    };
    const soltar = () => {
      setArrastando(false);
      window.removeEventListener("mousemove", mover);
      window.removeEventListener("mouseup", soltar);
    };
    window.addEventListener("mousemove", mover);
    window.addEventListener("mouseup", soltar);
  };
  const roda = (e: WheelEvent) => {
    if (!imagem || falhou) return;
    mudarZoom(e.deltaY < 0 ? PASSO_DA_RODA : 1 / PASSO_DA_RODA);
  };
  const duploClique = () => {
    if (zoom === 1) setZoom(ZOOM_DO_DUPLO_CLIQUE);
    else zerar();
  };

  if (!item) return null;
  const m = item.m;
  const legenda = typeof m.content === "string" ? m.content.trim() : "";

  return createPortal(
    <div className="visualizador" role="dialog" aria-modal="true" aria-label="Foto" ref={caixa} tabIndex={-1}
      onKeyDown={prenderTab}>
      <header className="visualizador-topo" {...regiaoDeArraste}>
        <Avatar nome={m.senderName} url={m.senderAvatarUrl} tamanho={38} />
        <div className="visualizador-quem" {...regiaoDeArraste}>
          <strong>{nomeNoVisualizador(m, eu)}</strong>
          <span>{linhaDaData(m, atual, itens.length)}</span>
        </div>
        <div className="visualizador-acoes">
          {imagem && (
            <>
              <button type="button" className="botao-icone" title="Diminuir (-)" aria-label="Diminuir (-)"
                disabled={zoom <= ZOOM_MINIMO} onClick={() => mudarZoom(1 / PASSO_DO_BOTAO)}>
                <Icone nome="menos" />
              </button>
              <button type="button" className="visualizador-zoom" title="Tamanho da tela (0)"
                aria-label={`${porcentagemDoZoom(zoom)}, Tamanho da tela (0)`} onClick={zerar}>
                {porcentagemDoZoom(zoom)}
              </button>
              <button type="button" className="botao-icone" title="Aumentar (+)" aria-label="Aumentar (+)"
                disabled={zoom >= ZOOM_MAXIMO} onClick={() => mudarZoom(PASSO_DO_BOTAO)}>
                <Icone nome="mais-zoom" />
              </button>
              <button type="button" className="botao-icone" title={`Copiar (${teclaComando}C)`}
                aria-label={`Copiar (${teclaComando}C)`} disabled={ocupado} onClick={() => void copiar()}>
                {copiando ? <Girando pequeno /> : <Icone nome="copiar" />}
              </button>
            </>
          )}
          <button type="button" className="visualizador-texto" onClick={irParaMensagem}>
            Ir para a mensagem
          </button>
          <button type="button" className="visualizador-texto" title={`Salvar (${teclaComando}S)`} disabled={ocupado}
            onClick={() => void salvar()}>
            {salvando ? <Girando pequeno /> : <Icone nome="baixar" tamanho={17} />} Salvar
          </button>
          <button type="button" className="botao-icone" title="Fechar (Esc)" aria-label="Fechar (Esc)" onClick={fechar}>
            <Icone nome="fechar" />
          </button>
        </div>
      </header>

      <div className="visualizador-palco" onWheel={roda} onClick={(e) => {
        if (e.target === e.currentTarget && zoom === 1) fechar();
      }}>
        {itens.length > 1 && (
          <button type="button" className="visualizador-lado anterior" title="Anterior (←)" aria-label="Anterior (←)"
            disabled={atual === 0} onClick={() => moverPara(atual - 1)}>
            <Icone nome="voltar" />
          </button>
        )}
        {falhou || !fontes.midia ? (
          <div className="visualizador-falha">
            <Icone nome="alerta" tamanho={30} />
            <span>{textoIndisponivel(item.anexo)}</span>
          </div>
        ) : imagem ? (
          <div className={`visualizador-quadro${arrastando ? " arrastando" : ""}`} key={`${atual}`}
            style={{ transform: `scale(${zoom}) translate(${pan.x}px, ${pan.y}px)` }}>
            {!carregado && fontes.miniatura && <img className="visualizador-borrado" src={fontes.miniatura} alt="" draggable={false} />}
            {!carregado && <span className="visualizador-carregando"><Girando /></span>}
            <img
              className={`visualizador-imagem${carregado ? " pronta" : ""}${zoom > 1 ? " ampliada" : ""}`}
              src={fontes.midia}
              alt=""
              draggable={false}
              onLoad={() => setCarregado(true)}
              onError={() => setFalhou(true)}
              onMouseDown={arrastar}
              onDoubleClick={duploClique}
            />
          </div>
        ) : (
          <video
            key={`${atual}`}
            className="visualizador-video"
            src={fontes.midia}
            poster={fontes.miniatura ?? undefined}
            controls
            autoPlay
            onError={() => setFalhou(true)}
          />
        )}
        {itens.length > 1 && (
          <button type="button" className="visualizador-lado proxima" title="Próxima (→)" aria-label="Próxima (→)"
            disabled={atual === itens.length - 1} onClick={() => moverPara(atual + 1)}>
            <Icone nome="seta" />
          </button>
        )}
      </div>

      <footer className="visualizador-rodape">
        {legenda && <div className="visualizador-legenda"><TextoRico texto={legenda} /></div>}
        {itens.length > 1 && (
          <div className="visualizador-tira" ref={tira}>
            {itens.map((x, i) => {
              const fonte = fonteDaTira(x.anexo, locais);
              return (
                <button type="button" key={`${x.m.key}:${x.anexo.id}`} className={i === atual ? "ativa" : undefined}
                  onClick={() => moverPara(i)}>
                  {fonte ? <img src={fonte} alt="" loading="lazy" draggable={false} /> : <span className="vazia" />}
                  {x.anexo.type === "VIDEO" && <span className="marca-play"><Icone nome="play" tamanho={12} /></span>}
                </button>
              );
            })}
          </div>
        )}
      </footer>
    </div>,
    document.body,
  );
}
