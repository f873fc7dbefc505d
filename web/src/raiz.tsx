// `raiz`: chooses the screen by phase and draws the toasts over it; starts the page once and keeps `focada` current.
import { useEffect, type ReactNode } from "react";
import { estadoGeral, useGeral, type Fase } from "./estado/geral";
import { Avisos } from "./componentes/avisos";
import { Abrindo } from "./telas/abrindo";
import { iniciarPagina } from "./inicio";

let iniciada = false;

const visivelEFocada = () => document.visibilityState === "visible" && document.hasFocus();

export function Raiz({ telas = {} }: { telas?: Partial<Record<Fase, () => ReactNode>> }) {
  const fase = useGeral((e) => e.fase);

  useEffect(() => {
    if (!iniciada) {
      iniciada = true;
      iniciarPagina().catch(() => estadoGeral.set({ fase: "login" }));
    }
    const atualizar = () => estadoGeral.set({ focada: visivelEFocada() });
    window.addEventListener("focus", atualizar);
    window.addEventListener("blur", atualizar);
    document.addEventListener("visibilitychange", atualizar);
    return () => {
      window.removeEventListener("focus", atualizar);
      window.removeEventListener("blur", atualizar);
      document.removeEventListener("visibilitychange", atualizar);
    };
  }, []);

  const tela = telas[fase]?.() ?? (fase === "iniciando" ? <Abrindo /> : null);
  return (
    <>
      {tela}
      <Avisos />
    </>
  );
}
