// For the end-to-end tests: mounts the composer alone in the real page, recording what it hands over.
import { createRoot, type Root } from "react-dom/client";
import { Compositor, type PropsDoCompositor } from "../compositor";

let raiz: Root | null = null;
export const registro: { enviados: [string, unknown][]; cancelados: number; figurinhas: unknown[] } = {
  enviados: [],
  cancelados: 0,
  figurinhas: [],
};

export function montarCompositor(p: Partial<PropsDoCompositor>): void {
  let el = document.getElementById("compositor-e2e");
  if (!el) {
    el = document.createElement("div");
    el.id = "compositor-e2e";
    el.style.cssText = "position:fixed;left:0;right:0;bottom:0;z-index:9999";
    document.body.appendChild(el);
  }
  raiz ??= createRoot(el);
  raiz.render(
    <Compositor
      conversa="cnv-ana"
      resposta={null}
      editando={null}
      eu="usr-demo"
      cancelar={() => registro.cancelados++}
      enviar={(t, o) => registro.enviados.push([t, o])}
      lentoAte={null}
      anexar={() => {}}
      rascunho={null}
      figurinha={(f) => registro.figurinhas.push(f)}
      {...p}
    />,
  );
}
