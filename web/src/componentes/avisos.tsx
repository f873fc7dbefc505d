// The toast stack, drawn by the root component over every screen.
import { fecharAviso, useAvisos, type Aviso } from "../estado/avisos";
import { Icone } from "./icones";

const ICONE = { erro: "alerta", ok: "check", info: "info" } as const;

function UmAviso({ aviso }: { aviso: Aviso }) {
  return (
    <div className={`aviso aviso-${aviso.tom}`} onClick={() => fecharAviso(aviso.id)}>
      <span className="aviso-icone">
        <Icone nome={ICONE[aviso.tom]} tamanho={17} traco={2} />
      </span>
      {/* A paragraph, not a span: a span laid out as a flex item gives the status region no child to speak. */}
      <p className="aviso-texto">{aviso.texto}</p>
      {aviso.acao && (
        <button
          type="button"
          className="aviso-acao"
          onClick={(e) => {
            e.stopPropagation();
            aviso.acao!.fazer();
            fecharAviso(aviso.id);
          }}
        >
          {aviso.acao.rotulo}
        </button>
      )}
    </div>
  );
}

export function Avisos() {
  const lista = useAvisos();
  return (
    <div className="avisos" role="status" aria-live="polite">
      {lista.map((a) => (
        <UmAviso key={a.id} aviso={a} />
      ))}
    </div>
  );
}
