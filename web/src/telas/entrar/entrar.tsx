// `entrar`: the login screen, shown while the phase is "login". The pairing logic lives in `pareamento`.
import { useEffect, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import type { StoreApi } from "zustand/vanilla";
import { Aurora, Girando, Icone } from "../../componentes";
import { useGeral } from "../../estado/geral";
import { abrirNoNavegador } from "../../nativo/abrir";
import { origemDaApi } from "../../servico/origem";
import { regiaoDeArraste } from "../../shell";
import { repouso } from "../../tema/repouso";
import { criarPareamento, type EstadoDoPareamento, type Pareamento } from "./pareamento";
import "./entrar.css";

const RAIO = 47;
// The arc is drawn as short pieces end to end, so that a step of the countdown changes one small piece and the
// repaint (in software, of everything beneath it) stays around that piece instead of the whole ring.
const PEDACOS = 48;
const PEDACO = (2 * Math.PI * RAIO) / PEDACOS;
const ponto = (i: number) => {
  const a = (2 * Math.PI * i) / PEDACOS;
  return `${(50 + RAIO * Math.cos(a)).toFixed(3)} ${(50 + RAIO * Math.sin(a)).toFixed(3)}`;
};
const TRACOS = Array.from({ length: PEDACOS }, (_, i) => `M ${ponto(i)} A ${RAIO} ${RAIO} 0 0 1 ${ponto(i + 1)}`);

// The life left as the gauge draws it: every quarter-second step while the window is in use; at rest, whole
// seconds of the code's life, so the gauge repaints once a second rather than four times.
export function fracaoDesenhada(e: EstadoDoPareamento, repousa: boolean): number {
  const vida = e.resposta?.expiresIn;
  if (!repousa || !vida || !(vida > 0)) return e.restante;
  return Math.min(1, Math.ceil(e.restante * vida - 1e-9) / vida);
}

export function Medidor({ loja }: { loja: StoreApi<EstadoDoPareamento> }) {
  const repousa = useStore(repouso, (e) => e.repousa);
  const restante = useStore(loja, (e) => fracaoDesenhada(e, repousa));
  const cheios = Math.floor(restante * PEDACOS);
  const resto = restante * PEDACOS - cheios;
  // The seconds left for a screen reader, in whole seconds so that its value changes once a second at most.
  const vida = useStore(loja, (e) => e.resposta?.expiresIn);
  const segundos = typeof vida === "number" && vida > 0 ? Math.max(0, Math.ceil(restante * vida)) : null;
  return (
    <svg
      className="entrar-medidor"
      viewBox="0 0 100 100"
      role="progressbar"
      aria-label="Validade do QR Code"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(restante * 100)}
      aria-valuetext={segundos === null ? undefined : segundos === 1 ? "1 segundo" : `${segundos} segundos`}
    >
      <defs>
        {/* In the ring's own coordinates, as the whole circle's bounding box would give it. */}
        <linearGradient id="entrar-medidor-cor" gradientUnits="userSpaceOnUse" x1="3" y1="3" x2="97" y2="97">
          <stop offset="0%" stopColor="#8cc8ff" />
          <stop offset="55%" stopColor="#4a90cd" />
          <stop offset="100%" stopColor="#ff6b6f" />
        </linearGradient>
      </defs>
      <circle className="entrar-medidor-trilha" cx="50" cy="50" r={RAIO} />
      <g className="entrar-medidor-arco" stroke="url(#entrar-medidor-cor)" transform="rotate(-90 50 50)">
        {TRACOS.slice(0, cheios).map((d, i) => (
          <path key={i} d={d} />
        ))}
        {resto > 0 && cheios < PEDACOS && (
          <path
            key={cheios}
            className="entrar-medidor-ponta"
            d={TRACOS[cheios]}
            strokeDasharray={`${PEDACO} ${PEDACO}`}
            strokeDashoffset={PEDACO * (1 - resto)}
          />
        )}
      </g>
    </svg>
  );
}

// What the white box shows, in this precedence: entering, an error, paused, the code, a placeholder.
type SemContagem = Omit<EstadoDoPareamento, "restante">;
// The screen without the countdown: its quarter-second steps redraw the gauge alone.
const semContagem = ({ restante: _restante, ...resto }: EstadoDoPareamento): SemContagem => resto;

export function ConteudoDoQr({
  estado,
  gerarQr,
  tentarDeNovo = gerarQr,
}: {
  estado: SemContagem;
  gerarQr: () => void;
  tentarDeNovo?: () => void;
}): ReactNode {
  if (estado.entrando) {
    return (
      <div className="entrar-estado">
        <Girando />
        <strong>Conectando…</strong>
        <span>Abrindo suas conversas</span>
      </div>
    );
  }
  if (estado.erro) {
    return (
      <div className="entrar-estado entrar-erro">
        <Icone nome="alerta" tamanho={26} />
        <span>{estado.erro}</span>
        <button type="button" className="botao" onClick={tentarDeNovo}>
          Tentar de novo
        </button>
      </div>
    );
  }
  if (estado.pausado) {
    return (
      <button type="button" className="entrar-estado entrar-pausado" onClick={gerarQr}>
        <Icone nome="recarregar" tamanho={28} />
        <span>Clique para gerar outro código</span>
      </button>
    );
  }
  if (estado.imagem) {
    return (
      <div className="entrar-codigo">
        <img className="entrar-imagem" src={estado.imagem} alt="QR Code para entrar" draggable={false} />
        <img className="entrar-logo-qr" src="/logo.png" alt="" width={50} height={50} draggable={false} />
      </div>
    );
  }
  return <div className="entrar-reserva" aria-hidden="true" />;
}

export function Entrar() {
  const [pareamento] = useState<Pareamento>(() => criarPareamento());
  const estado = useStore(pareamento.loja, useShallow(semContagem));
  const avisoSaida = useGeral((e) => e.avisoSaida);

  useEffect(() => {
    void pareamento.gerarQr();
    return () => pareamento.encerrar();
  }, [pareamento]);

  const gerarQr = () => void pareamento.gerarQr();
  const tentarDeNovo = () => void pareamento.tentarDeNovo();
  const medidor = estado.resposta !== null && !estado.pausado && !estado.entrando;

  return (
    <div className="entrar">
      <Aurora />
      <div className="entrar-arraste" {...regiaoDeArraste} />
      <div className="entrar-colunas">
        <section className="entrar-texto">
          <div className="entrar-marca">
            <img src="/logo.png" alt="" width={52} height={52} draggable={false} />
            <div>
              <strong>Quorla</strong>
              <span>para computador</span>
            </div>
          </div>
          <h1>
            Suas conversas,
            <br />
            <span className="entrar-destaque">agora na tela grande.</span>
          </h1>
          <p>
            Use a mesma conta do celular. Depois de conectar, as mensagens chegam aqui direto, mesmo com o celular
            desligado.
          </p>
          <ol className="entrar-passos">
            <li>
              <span>
                Abra o <strong>Quorla</strong> no celular
              </span>
            </li>
            <li>
              <span>
                Toque em <strong>Configurações</strong> e depois em <strong>Quorla Web</strong>
              </span>
            </li>
            <li>
              <span>Aponte a câmera para o código ao lado e confirme</span>
            </li>
          </ol>
          <div className="entrar-selos">
            <span>
              <Icone nome="cadeado" tamanho={16} />
              Histórico fechado com uma chave que só o seu celular vê
            </span>
            <span>
              <Icone nome="raio" tamanho={16} />
              Notificações do sistema e atalhos de teclado
            </span>
          </div>
        </section>
        <section className="entrar-lado">
          {avisoSaida && (
            <div className="entrar-aviso" role="status">
              <Icone nome="info" tamanho={17} />
              <span>{avisoSaida}</span>
            </div>
          )}
          <div className={estado.entrando ? "entrar-moldura vidro pulsando" : "entrar-moldura vidro"}>
            {medidor && <Medidor loja={pareamento.loja} />}
            <div className="entrar-caixa">
              <ConteudoDoQr estado={estado} gerarQr={gerarQr} tentarDeNovo={tentarDeNovo} />
            </div>
          </div>
          <div className="entrar-legenda">
            <Icone nome="qr" tamanho={16} />
            O código muda a cada 2 minutos
          </div>
          <button
            type="button"
            className="entrar-politica"
            onClick={() => void abrirNoNavegador(origemDaApi + "/privacidade").catch(() => {})}
          >
            Ao conectar você concorda com a política de privacidade
          </button>
        </section>
      </div>
    </div>
  );
}
