// `boas-vindas`: the welcome pane of the conversation column while no conversation is open.
import { Icone } from "../../componentes/icones";
import { useGeral } from "../../estado/geral";
import { noMac, teclaComando, teclaOpcao } from "../../formatos";
import { regiaoDeArraste } from "../../shell";

// "Olá, Ana." with the part of the name before the first blank; "Olá." without a name.
export function saudacao(nome: string | null | undefined): string {
  const primeiro = (nome ?? "").trim().split(" ")[0];
  return primeiro ? `Olá, ${primeiro}.` : "Olá.";
}

export function BoasVindas({ aoNovaConversa }: { aoNovaConversa: () => void }) {
  const nome = useGeral((e) => e.eu?.name as string | undefined);
  return (
    <div className="boas-vindas" {...regiaoDeArraste}>
      <div className="bv-enfeite" aria-hidden="true">
        <span className="bv-anel bv-anel-fora" />
        <span className="bv-anel bv-anel-dentro" />
        <img className="bv-logo" src="/logo.png" alt="" width={104} height={104} draggable={false} />
        <span className="bv-balao bv-balao-1">Oi! 👋</span>
        <span className="bv-balao bv-balao-2">Quorla? 🎓</span>
        <span className="bv-balao bv-balao-3">✓✓</span>
      </div>
      <h1 className="bv-titulo">
        {saudacao(nome)}
        <span className="bv-titulo-2">Bom te ver por aqui.</span>
      </h1>
      <p className="bv-texto">
        {`Escolha uma conversa ao lado ou comece uma nova. As mensagens chegam neste ${noMac ? "Mac" : "computador"} mesmo com o celular desligado.`}
      </p>
      <button type="button" className="botao grande" onClick={aoNovaConversa}>
        <Icone nome="nova" tamanho={18} />
        Nova conversa
      </button>
      <div className="bv-atalhos">
        <span>
          <kbd>{teclaComando}K</kbd> buscar
        </span>
        <span>
          <kbd>{teclaComando}N</kbd> nova conversa
        </span>
        <span>
          <kbd>{teclaOpcao}↓</kbd> próxima conversa
        </span>
      </div>
      <p className="bv-rodape">
        <Icone nome="cadeado" tamanho={14} />
        O servidor só repassa. Suas conversas ficam nos seus aparelhos.
      </p>
    </div>
  );
}
