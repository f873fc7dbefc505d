// For the end-to-end tests: draws a few of the user's own bubbles in the real page, so that their styles can be read.
import { createRoot, type Root } from "react-dom/client";
import { Bolha } from "../bolhas/bolha";
import type { EstadoDeEntrega } from "../formatos";

let raiz: Root | null = null;
const nada = () => {};

export function montarBolhas(casos: { mensagem: Record<string, any>; status: EstadoDeEntrega }[]): void {
  let el = document.getElementById("bolhas-e2e");
  if (!el) {
    el = document.createElement("div");
    el.id = "bolhas-e2e";
    el.style.cssText = "position:fixed;left:0;top:0;width:600px;z-index:9999";
    document.body.appendChild(el);
  }
  raiz ??= createRoot(el);
  raiz.render(
    <>
      {casos.map(({ mensagem, status }, i) => (
        <div key={i} data-caso={i}>
          <Bolha mensagem={{ key: `k${i}`, senderId: "usr-demo", createdAt: "2026-01-01T10:00:00Z", ...mensagem } as any}
            eu="usr-demo" grupo={false} inicio status={status} podeEditar={false} podeApagarTodos={false}
            destaque={false} mencoes={[]} canal={false} reacoes={null} locais={{}} aoAgir={nada} aoReagir={nada}
            irPara={nada} abrirMidia={nada} aoBotao={nada} />
        </div>
      ))}
    </>,
  );
}
