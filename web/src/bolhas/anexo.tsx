// One attachment tile of a bubble: round video, GIF, picture or video cover, audio player, or document.
import { useEffect, useState } from "react";
import { Girando, Icone } from "../componentes";
import { exibirCurto, formatarDuracao, formatarTamanho } from "../formatos";
import { nativo } from "../nativo";
import { avisar } from "../estado/avisos";
import { nomeParaAbrir, tile, type EnderecosLocais } from "./anexos";
import type { Anexo, Forma } from "./regras";
import { ImagemQueSolta, VideoQueSolta } from "./imagemQueSolta";

export const ARQUIVO_QUE_EXECUTA =
  "Este arquivo pode executar ou instalar programas no computador, por isso o Quorla não o abre.";

export interface PropsDoAnexo {
  anexo: Anexo;
  local: EnderecosLocais | null; // loadable addresses of the local copies
  caminhoLocal: string | null; // the local file's path, for the document opener
  forma: Forma;
  unico: boolean;
  abrir: () => void; // the media viewer at this attachment
}

export function TileDoAnexo({ anexo, local, caminhoLocal, forma, unico, abrir }: PropsDoAnexo) {
  const t = tile(anexo, local, forma, unico);
  // A failed picture stays failed until the local addresses change.
  const chave = `${local?.arquivo ?? ""}|${local?.miniatura ?? ""}`;
  const [falhou, setFalhou] = useState<string | null>(null);
  const [comSom, setComSom] = useState(false);
  const [abrindo, setAbrindo] = useState(false);
  useEffect(() => setFalhou(null), [chave]);

  if (t.tipo === "forma") {
    if (!t.fonte) return <div className="anexo-indisponivel">{t.indisponivel}</div>;
    if (t.forma === "redondo") {
      return (
        <button
          type="button"
          className="anexo-redondo"
          title={comSom ? "Tirar o som" : "Ouvir"}
          onClick={(e) => {
            e.stopPropagation();
            setComSom((s) => !s);
          }}
        >
          <VideoQueSolta src={t.fonte} poster={t.capa ?? undefined} muted={!comSom} loop autoPlay playsInline />
          {!comSom && (
            <span className="anexo-mudo">
              <Icone nome="mudo" tamanho={14} />
            </span>
          )}
        </button>
      );
    }
    return (
      <div className="anexo-gif" style={{ aspectRatio: String(t.proporcao) }}>
        {t.video ? <VideoQueSolta src={t.fonte} muted loop autoPlay playsInline /> : <ImagemQueSolta src={t.fonte} alt="GIF" draggable={false} />}
      </div>
    );
  }

  if (t.tipo === "visual") {
    if (falhou === chave) return <div className="anexo-indisponivel">{t.falha}</div>;
    return (
      <button
        type="button"
        className={`anexo-visual${unico ? " single" : ""}`}
        title={t.dica}
        style={{ aspectRatio: String(t.proporcao) }}
        onClick={abrir}
      >
        {t.imagem ? (
          <ImagemQueSolta src={t.imagem} alt="" loading="lazy" draggable={false} onError={() => setFalhou(chave)} />
        ) : (
          <span className="anexo-sem-imagem" />
        )}
        {t.video && (
          <span className="anexo-play">
            <Icone nome="play" tamanho={22} />
            {typeof anexo.durationMs === "number" && <span className="anexo-duracao">{formatarDuracao(anexo.durationMs)}</span>}
          </span>
        )}
      </button>
    );
  }

  if (t.tipo === "audio") {
    return (
      <div className="anexo-audio">
        <audio src={t.fonte ?? undefined} controls preload="none" />
        {typeof anexo.durationMs === "number" && <span className="anexo-duracao">{formatarDuracao(anexo.durationMs)}</span>}
      </div>
    );
  }

  const abrirDocumento = async () => {
    if (abrindo) return;
    setAbrindo(true);
    try {
      const recusado = await nativo.arquivos.abrir(anexo.url || null, caminhoLocal, nomeParaAbrir(anexo), String(anexo.id));
      // A file that would run or install a program is not opened: the desktop shows where it is instead.
      if (typeof recusado === "string") {
        avisar("erro", ARQUIVO_QUE_EXECUTA, 10000, {
          rotulo: "Mostrar na pasta",
          fazer: () => void nativo.arquivos.mostrarNaPasta(recusado).catch(() => {}),
        });
      }
    } catch (e) {
      avisar("erro", typeof e === "string" && e ? e : "Não deu para abrir o arquivo.");
    } finally {
      setAbrindo(false);
    }
  };
  return (
    <button type="button" className="anexo-documento" title="Abrir" onClick={() => void abrirDocumento()}>
      <span className="anexo-extensao">{t.extensao}</span>
      <span className="anexo-doc-texto">
        <span className="anexo-doc-nome">{exibirCurto(t.nome)}</span>
        <span className="anexo-doc-tamanho">
          {abrindo ? (
            <>
              <Girando pequeno /> Abrindo…
            </>
          ) : (
            formatarTamanho(anexo.fileSize)
          )}
        </span>
      </span>
    </button>
  );
}
