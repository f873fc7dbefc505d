// `modal`: the dialog frame. A blurred backdrop over the whole window holding a glass box with a title and a
// close button; Escape or a press on the backdrop closes it. Only the topmost open frame answers Escape. It takes
// the keyboard focus while open and gives it back on closing.
import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Icone } from "./icones";
import { useFocoDoDialogo } from "./foco";
import "./componentes.css";

const pilha: symbol[] = [];

export interface PropsDoModal {
  titulo: string;
  fechar: () => void;
  largura?: number;
  classe?: string;
  children?: ReactNode;
  // Where the focus goes on closing when the element that had it before is gone.
  focoAoFechar?: () => HTMLElement | null | undefined;
}

export function Modal({ titulo, fechar, largura = 460, classe, children, focoAoFechar }: PropsDoModal) {
  const fecharAtual = useRef(fechar);
  fecharAtual.current = fechar;
  const idDoTitulo = useId();
  const caixa = useRef<HTMLDivElement>(null);
  const prenderTab = useFocoDoDialogo(caixa, focoAoFechar);

  useEffect(() => {
    const eu = Symbol("modal");
    pilha.push(eu);
    const tecla = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || pilha[pilha.length - 1] !== eu) return;
      e.preventDefault();
      e.stopPropagation();
      fecharAtual.current();
    };
    window.addEventListener("keydown", tecla, true);
    return () => {
      window.removeEventListener("keydown", tecla, true);
      pilha.splice(pilha.indexOf(eu), 1);
    };
  }, []);

  return createPortal(
    <div
      className="modal-fundo"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) fechar();
      }}
    >
      <div
        ref={caixa}
        className={`modal vidro${classe ? ` ${classe}` : ""}`}
        tabIndex={-1}
        onKeyDown={prenderTab}
        role="dialog"
        aria-modal="true"
        aria-labelledby={idDoTitulo}
        style={{ width: largura }}
      >
        <div className="modal-cabecalho">
          <h2 id={idDoTitulo} className="modal-titulo">
            {titulo}
          </h2>
          <button type="button" className="botao-icone" title="Fechar (Esc)" aria-label="Fechar (Esc)" onClick={fechar}>
            <Icone nome="fechar" />
          </button>
        </div>
        <div className="modal-conteudo">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
