// The view-once control a bubble draws in place of the attachments, and the one-time full-window display.
import { useEffect } from "react";
import { createPortal } from "react-dom";
import { Icone } from "../componentes";
import type { Mensagem } from "../nativo";
import type { Anexo } from "./endereco";
import { abrirUmaVez, estadoUmaVez, fecharUmaVez, podeAbrirUmaVez, rotuloDaUmaVez, useUmaVez } from "./umaVez";
import "./anexos.css";

export function UmaVez({ mensagem, eu }: { mensagem: Mensagem; eu: string }) {
  const chave = String(mensagem.key ?? mensagem.publicId ?? "");
  const abrindo = useUmaVez((e) => e.abrindo === chave);
  const tela = useUmaVez((e) => (e.tela && e.tela.chave === chave ? e.tela.anexo : null));
  const pode = podeAbrirUmaVez(mensagem, eu);
  // The medium is held only while its display is open: a control that goes away takes its display along.
  useEffect(() => () => {
    if (estadoUmaVez.get().tela?.chave === chave) fecharUmaVez();
  }, [chave]);
  return (
    <>
      <button type="button" className={`uma-vez${pode ? " pode" : ""}`} disabled={!pode || abrindo}
        onClick={() => void abrirUmaVez(mensagem)}>
        <span className="uma-vez-circulo">1</span>
        <span>{rotuloDaUmaVez(mensagem, eu, abrindo)}</span>
      </button>
      {tela && <UmaVezTela anexo={tela} />}
    </>
  );
}

// Shown from the link only, never from the cache; nothing offers to keep it.
function UmaVezTela({ anexo }: { anexo: Anexo }) {
  const url = typeof anexo.url === "string" ? anexo.url : undefined;
  const parar = (e: { stopPropagation(): void }) => e.stopPropagation();
  return createPortal(
    <div className="uma-vez-tela" onClick={fecharUmaVez} onContextMenu={(e) => e.preventDefault()}>
      <button type="button" className="botao-icone uma-vez-fechar" title="Fechar" aria-label="Fechar" onClick={fecharUmaVez}>
        <Icone nome="fechar" />
      </button>
      <div className="uma-vez-midia" onClick={parar}>
        {anexo.type === "VIDEO" ? (
          <video src={url} autoPlay controls controlsList="nodownload" disablePictureInPicture />
        ) : anexo.type === "AUDIO" ? (
          <audio src={url} autoPlay controls controlsList="nodownload" />
        ) : (
          <img src={url} alt="" draggable={false} />
        )}
      </div>
      <p className="uma-vez-nota">Visualização única: depois de fechar, não abre de novo.</p>
    </div>,
    document.body,
  );
}
