// `raiz`: chooses the screen by phase and draws the toasts over it; starts the page once and keeps `focada` current.
import { useEffect, type ReactNode } from "react";
import { estadoGeral, useGeral, type Fase } from "./estado/geral";
import { Avisos } from "./componentes/avisos";
import { Abrindo } from "./telas/abrindo";
import { comecar } from "./inicio";
import { reconectarJa, renovarCanal } from "./canal/tempoReal";
import { sincronizar } from "./canal/sincronia";
import { iniciarAtualizacoes } from "./atualizacao";
import { aoClicarNotificacao } from "./notificacoes";

let iniciada = false;

const visivelEFocada = () => document.visibilityState === "visible" && document.hasFocus();

export function Raiz({ telas = {} }: { telas?: Partial<Record<Fase, () => ReactNode>> }) {
  const fase = useGeral((e) => e.fase);

  useEffect(() => {
    if (!iniciada) {
      iniciada = true;
      void comecar();
      iniciarAtualizacoes();
    }
    const pronta = () => estadoGeral.get().fase === "pronto";
    // A click on a system notification: the shell has brought the window forward; open that conversation.
    const pararClique = aoClicarNotificacao((id) => {
      if (pronta()) estadoGeral.set({ aberta: id });
    });
    // Coming back to the window is when a dropped channel or a missed change gets noticed.
    const atualizar = () => {
      estadoGeral.set({ focada: visivelEFocada() });
      if (document.hasFocus() && pronta()) {
        reconectarJa();
        sincronizar().catch(() => {});
      }
    };
    const desfocar = () => estadoGeral.set({ focada: false });
    const online = () => {
      reconectarJa();
      if (pronta()) sincronizar().catch(() => {});
    };
    // The shell's notice that the network changed, the computer woke up or the program was stopped: the old
    // channel ends here, and the shell fires "online" right after it.
    const rede = () => {
      if (pronta()) renovarCanal();
    };
    window.addEventListener("quorla:rede", rede);
    window.addEventListener("focus", atualizar);
    window.addEventListener("blur", desfocar);
    window.addEventListener("online", online);
    document.addEventListener("visibilitychange", atualizar);
    return () => {
      pararClique();
      window.removeEventListener("focus", atualizar);
      window.removeEventListener("blur", desfocar);
      window.removeEventListener("online", online);
      window.removeEventListener("quorla:rede", rede);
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
