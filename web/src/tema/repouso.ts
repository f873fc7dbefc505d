// The window at rest: hidden, without the focus, or untouched for a while. While it rests the document's root
// element carries the attribute `data-repouso`, and the stylesheets hold their endless decorations (the aurora's
// drift, the welcome pane, the history strip's sweep, the connection chip, the QR placeholder…) at the frame
// they reached: under software rendering every animated frame repaints, and re-blurs, what lies beneath it.
// Any input, or the focus coming back, lets them go on from there. What moves by script (the QR gauge) reads the
// same state from `repouso`.
import { createStore } from "zustand/vanilla";

export const OCIOSO_MS = 10_000;

export const repouso = createStore<{ repousa: boolean }>(() => ({ repousa: false }));

const ENTRADAS = ["pointermove", "pointerdown", "keydown", "wheel", "touchstart"] as const;

// Starts watching; answers the function that stops it.
export function vigiarRepouso(janela: Window = window, ociosoMs = OCIOSO_MS): () => void {
  const doc = janela.document;
  const raiz = doc.documentElement;
  let ultimaEntrada = Date.now();
  let relogio: ReturnType<typeof setTimeout> | undefined;

  const aplicar = () => {
    const parada = Date.now() - ultimaEntrada >= ociosoMs;
    const repousa = parada || doc.visibilityState !== "visible" || !doc.hasFocus();
    if (repousa !== raiz.hasAttribute("data-repouso")) raiz.toggleAttribute("data-repouso", repousa);
    if (repousa !== repouso.getState().repousa) repouso.setState({ repousa });
    clearTimeout(relogio);
    relogio = parada ? undefined : setTimeout(aplicar, ultimaEntrada + ociosoMs - Date.now());
  };
  // Input is frequent (every pointer move): it only notes the time, and wakes the page when it was resting.
  const entrada = () => {
    ultimaEntrada = Date.now();
    if (relogio === undefined || raiz.hasAttribute("data-repouso")) aplicar();
  };
  // Coming back to the window counts as input.
  const voltou = () => {
    ultimaEntrada = Date.now();
    aplicar();
  };

  for (const e of ENTRADAS) janela.addEventListener(e, entrada, { capture: true, passive: true });
  janela.addEventListener("focus", voltou);
  janela.addEventListener("blur", aplicar);
  doc.addEventListener("visibilitychange", voltou);
  aplicar();
  return () => {
    clearTimeout(relogio);
    for (const e of ENTRADAS) janela.removeEventListener(e, entrada, { capture: true });
    janela.removeEventListener("focus", voltou);
    janela.removeEventListener("blur", aplicar);
    doc.removeEventListener("visibilitychange", voltou);
    raiz.removeAttribute("data-repouso");
    repouso.setState({ repousa: false });
  };
}
