// Bodies of the read-only message kinds (poll, location), the sticker, and the link card.
import { useEffect, useReducer, useState } from "react";
import { Icone } from "../componentes";
import { horaCurta } from "../formatos";
import { useGeral } from "../estado/geral";
import { useFigurinhas } from "../compositor/figurinhas";
import { abrirNoNavegador } from "../nativo/abrir";
import type { Mensagem } from "../nativo";
import { enderecoDoMapa } from "./mapa";
import { ImagemQueSolta } from "./imagemQueSolta";
import { enderecoNoMapa, enquete, esperaDoFim, figurinhaDaMensagem, lugar } from "./regras";

const abrir = (url: string | null) => {
  if (url) void abrirNoNavegador(url).catch(() => {});
};

export function Enquete({ mensagem, eu }: { mensagem: Mensagem; eu: string }) {
  const e = enquete(mensagem, eu);
  if (!e) return null;
  return (
    <div className="enquete">
      <div className="enquete-pergunta">📊 {e.pergunta}</div>
      {e.opcoes.map((o) => (
        <div key={o.id} className={o.minha ? "enquete-opcao minha" : "enquete-opcao"}>
          <span className="enquete-barra" style={{ width: `${o.largura}%` }} />
          <span className="enquete-texto">{o.texto}</span>
          <span className="enquete-votos">{o.votos}</span>
        </div>
      ))}
      <div className="enquete-rodape">Votar pelo celular</div>
    </div>
  );
}

export function Localizacao({ mensagem }: { mensagem: Mensagem }) {
  const aoVivo = useGeral((e) => (typeof mensagem.id === "number" ? e.aoVivo[mensagem.id] : undefined));
  const [, redesenhar] = useReducer((n: number) => n + 1, 0);
  const l = lugar(mensagem, aoVivo, Date.now(), horaCurta);

  // While live, one redraw when it ends, so that it turns to "Encerrada" by itself.
  useEffect(() => {
    if (l.ate == null) return;
    const t = setTimeout(redesenhar, esperaDoFim(l.ate, Date.now()));
    return () => clearTimeout(t);
  }, [l.ate]);

  return (
    <button
      type="button"
      className="localizacao"
      title="Abrir no mapa"
      onClick={() => abrir(enderecoNoMapa(enderecoDoMapa, l.latitude, l.longitude))}
    >
      <span className={l.ativo ? "localizacao-pino ao-vivo" : "localizacao-pino"}>
        <Icone nome="local" tamanho={22} />
      </span>
      <span className="localizacao-texto">
        <span className="localizacao-titulo">{l.titulo}</span>
        <span className="localizacao-linha">{l.linha}</span>
      </span>
    </button>
  );
}

export function FigurinhaDaBolha({ mensagem }: { mensagem: Mensagem }) {
  const pacotes = useFigurinhas((e) => e.pacotes);
  const f = figurinhaDaMensagem(mensagem, pacotes);
  if (!f) return <div className="figurinha-ausente">🙂 Figurinha</div>;
  return (
    <img
      className={f.animated ? "figurinha animada" : "figurinha"}
      src={f.url}
      alt={f.emoji}
      title={f.emoji}
      width={150}
      height={150}
      draggable={false}
    />
  );
}

export function CartaoDoLink({ link }: { link: Record<string, any> }) {
  const [semImagem, setSemImagem] = useState(false);
  const url = typeof link.url === "string" ? link.url : "";
  return (
    <button type="button" className="cartao-link" title={url} onClick={() => abrir(url || null)}>
      {typeof link.imageUrl === "string" && link.imageUrl && !semImagem && (
        <ImagemQueSolta src={link.imageUrl} alt="" loading="lazy" draggable={false} onError={() => setSemImagem(true)} />
      )}
      {link.siteName && <span className="cartao-site">{String(link.siteName)}</span>}
      {link.title && <span className="cartao-titulo">{String(link.title)}</span>}
      {link.description && <span className="cartao-descricao">{String(link.description)}</span>}
    </button>
  );
}
