// `previa-envio`: the attachment preview dialog. Tiles of the waiting files (with remove), the view-once, spoiler
// and silent chips, the caption, and the send button.
import { useEffect, useRef, useState } from "react";
import { Icone, Modal } from "../componentes";
import { formatarDuracao, formatarTamanho } from "../formatos";
import { nativo, type MidiaLocal } from "../nativo";
import { enderecoLocal } from "../anexos/endereco";
import { chipsDaPrevia, envioDaPrevia, extensaoDoDocumento, tituloDaPrevia } from "./previa";
import type { ArquivoPreparado, OpcoesDeEnvio } from "./tipos";
import "./previa-envio.css";

export interface PropsDaPrevia {
  arquivos: ArquivoPreparado[];
  tirar: (localId: string) => void;
  cancelar: () => void;
  enviar: (legenda: string, opcoes: OpcoesDeEnvio | null) => void;
}

function useLocais(arquivos: ArquivoPreparado[]): Record<string, MidiaLocal> {
  const [locais, setLocais] = useState<Record<string, MidiaLocal>>({});
  useEffect(() => {
    let valido = true;
    if (!arquivos.length) return;
    nativo.midia
      .locais(arquivos.map((a) => ({ id: a.localId, url: null, thumbnailUrl: null, mimeType: a.mime })))
      .then((r) => valido && setLocais(r), () => {});
    return () => {
      valido = false;
    };
  }, [arquivos]);
  return locais;
}

function Ladrilho({ a, local, borrada, tirar }: { a: ArquivoPreparado; local?: MidiaLocal; borrada: boolean; tirar: () => void }) {
  const classe = `previa-ladrilho${borrada && a.type !== "DOCUMENT" ? " borrada" : ""}`;
  let corpo;
  if (a.type === "IMAGE") {
    corpo = local?.arquivo ? <img src={enderecoLocal(local.arquivo) ?? undefined} alt="" draggable={false} /> : <div className="video-sem-capa" />;
  } else if (a.type === "VIDEO") {
    corpo = (
      <>
        {local?.miniatura ? <img src={enderecoLocal(local.miniatura) ?? undefined} alt="" draggable={false} /> : <div className="video-sem-capa" />}
        <span className="previa-play">
          <Icone nome="play" tamanho={18} />
        </span>
        {a.durationMs != null && <span className="previa-duracao">{formatarDuracao(a.durationMs)}</span>}
      </>
    );
  } else {
    corpo = (
      <div className="previa-documento">
        <span className="previa-extensao">{extensaoDoDocumento(a.nome)}</span>
        <span className="previa-nome">{a.nome}</span>
        <span className="previa-tamanho">{formatarTamanho(a.tamanho)}</span>
      </div>
    );
  }
  return (
    <div className={classe}>
      {corpo}
      <button type="button" className="previa-tirar" title="Tirar" aria-label="Tirar" onClick={tirar}>
        <Icone nome="fechar" tamanho={14} traco={2} />
      </button>
    </div>
  );
}

export function PreviaEnvio({ arquivos, tirar, cancelar, enviar }: PropsDaPrevia) {
  const locais = useLocais(arquivos);
  const [legenda, setLegenda] = useState("");
  const [umaVez, setUmaVez] = useState(false);
  const [spoiler, setSpoiler] = useState(false);
  const [semSom, setSemSom] = useState(false);
  const campo = useRef<HTMLInputElement>(null);
  const chips = chipsDaPrevia(arquivos, umaVez);

  useEffect(() => {
    if (!chips.umaVez && umaVez) setUmaVez(false); // switches itself off when it no longer applies
  }, [chips.umaVez, umaVez]);
  useEffect(() => campo.current?.focus(), []);

  const mandar = () => {
    if (!arquivos.length) return;
    const r = envioDaPrevia(arquivos, legenda, { umaVez, spoiler, semSom });
    enviar(r.legenda, r.opcoes);
  };
  const chip = (ligado: boolean, titulo: string, rotulo: string, alternar: () => void) => (
    <button type="button" className={`previa-chip${ligado ? " ligado" : ""}`} title={titulo} aria-pressed={ligado} onClick={alternar}>
      {rotulo}
    </button>
  );

  return (
    <Modal titulo={tituloDaPrevia(arquivos.length)} fechar={cancelar} largura={560} classe="previa-envio">
      <div className="previa-grade">
        {arquivos.map((a) => (
          <Ladrilho key={a.localId} a={a} local={locais[a.localId]} borrada={spoiler && chips.spoiler} tirar={() => tirar(a.localId)} />
        ))}
      </div>
      <div className="previa-chips">
        {chips.umaVez && chip(umaVez, "Abre uma vez só e depois some", "Visualização única", () => setUmaVez(!umaVez))}
        {chips.spoiler && chip(spoiler, "Fica borrada até a pessoa clicar", "Spoiler", () => setSpoiler(!spoiler))}
        {chip(semSom, "O aviso chega sem tocar", "Sem som", () => setSemSom(!semSom))}
      </div>
      <div className="previa-rodape">
        <input
          ref={campo}
          className="previa-legenda"
          maxLength={2000}
          value={umaVez ? "" : legenda}
          disabled={umaVez}
          placeholder={umaVez ? "Visualização única não leva legenda" : "Adicionar legenda"}
          onChange={(e) => setLegenda(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing && arquivos.length) {
              e.preventDefault();
              mandar();
            }
          }}
        />
        <button type="button" className="botao" disabled={!arquivos.length} onClick={mandar}>
          Enviar
        </button>
      </div>
    </Modal>
  );
}
