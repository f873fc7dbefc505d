// `pareamento`: the login screen's QR pairing, kept out of the component. One instance per screen shown: it makes
// the code, counts down its life, polls the service and, once the phone approves, enters.
import QRCode from "qrcode";
import { createStore, type StoreApi } from "zustand/vanilla";
import { servico, type InicioDoQr } from "../../servico";
import { ehApiError, textoDoErro } from "../../servico/erros";
import { descritorDoAparelho } from "../../conta/aparelho";
import { concluirPareamento } from "../../conta/conta";
import { novaChaveParaQr } from "../../conta/historicoCelular";

export interface EstadoDoPareamento {
  resposta: InicioDoQr | null;
  imagem: string | null;
  erro: string | null;
  pausado: boolean;
  entrando: boolean;
  restante: number; // fraction of the code's life left, 0 to 1
  regeneracoes: number; // regenerations after expiry, never reset while the screen is shown
}

export const CONSULTA_MS = 2000;
export const CONTAGEM_MS = 250;
export const MAX_REGENERACOES = 5;
const FALHA_DO_QR = "Não deu para gerar o QR Code.";
export const FALHA_AO_ENTRAR = "Não deu para abrir suas conversas.";

// Exactly the service's text, "&k=" and the history key: nothing encoded or added.
export const textoDoQr = (qr: string, chave: string) => qr + "&k=" + chave;

export const desenharQr = (texto: string) =>
  QRCode.toDataURL(texto, {
    errorCorrectionLevel: "M",
    margin: 0,
    width: 520,
    color: { dark: "#0d1622", light: "#ffffff" },
  });

export function fracaoRestante(resposta: InicioDoQr, agora: number): number {
  const f = (Date.parse(resposta.expiresAt) - agora) / (resposta.expiresIn * 1000);
  return Number.isFinite(f) ? Math.min(1, Math.max(0, f)) : 1;
}

export interface Pareamento {
  loja: StoreApi<EstadoDoPareamento>;
  gerarQr(): Promise<void>;
  // The error's "Tentar de novo": enters again with an approval already held, else makes a new code.
  tentarDeNovo(): Promise<void>;
  encerrar(): void; // the screen is gone
}

export function criarPareamento(): Pareamento {
  const loja = createStore<EstadoDoPareamento>(() => ({
    resposta: null, imagem: null, erro: null, pausado: false, entrando: false, restante: 1, regeneracoes: 0,
  }));
  const { getState: ler, setState: definir } = loja;
  let mostrada = true;
  let gerando: Promise<void> | null = null;
  let consulta: ReturnType<typeof setTimeout> | null = null;
  // An approval whose entering failed (the keyring refused the session, say): kept for "Tentar de novo", since
  // the phone will not approve the same code twice.
  let aprovada: Parameters<typeof concluirPareamento>[0] | null = null;

  const contagem = setInterval(() => {
    const r = ler().resposta;
    if (r) definir({ restante: fracaoRestante(r, Date.now()) });
  }, CONTAGEM_MS);

  const pararConsulta = () => {
    if (consulta) clearTimeout(consulta);
    consulta = null;
  };
  const agendarConsulta = (r: InicioDoQr) => {
    pararConsulta();
    consulta = setTimeout(() => void consultar(r), CONSULTA_MS);
  };
  const vale = (r: InicioDoQr) => mostrada && ler().resposta === r;

  async function iniciar(): Promise<InicioDoQr> {
    const d = await descritorDoAparelho();
    const aparelho = { deviceId: d.deviceId, deviceName: d.deviceName, platform: d.platform as string };
    try {
      return await servico.qr.iniciar(aparelho);
    } catch (e) {
      if (!(ehApiError(e) && e.code === "VALIDATION_ERROR")) throw e;
      return await servico.qr.iniciar({ ...aparelho, platform: "web" });
    }
  }

  async function gerar(): Promise<void> {
    definir({ erro: null, pausado: false, imagem: null });
    try {
      const r = await iniciar();
      const imagem = await desenharQr(textoDoQr(r.qr, await novaChaveParaQr()));
      if (!mostrada) return;
      definir({ resposta: r, imagem, restante: fracaoRestante(r, Date.now()) });
      agendarConsulta(r);
    } catch (e) {
      if (mostrada) definir({ erro: textoDoErro(e, FALHA_DO_QR) });
    }
  }

  // One code is made at a time: the key of the code on screen is always the pending one.
  function gerarQr(): Promise<void> {
    gerando ??= gerar().finally(() => {
      gerando = null;
    });
    return gerando;
  }

  async function entrar(auth: Parameters<typeof concluirPareamento>[0]): Promise<void> {
    aprovada = null;
    definir({ entrando: true, erro: null });
    try {
      await concluirPareamento(auth);
    } catch (e) {
      // The failure is shown (the keyring's own words within a sentence of ours) and the approval is kept.
      aprovada = auth;
      if (mostrada) definir({ entrando: false, erro: textoDoErro(e, FALHA_AO_ENTRAR) });
    }
  }

  async function consultar(r: InicioDoQr): Promise<void> {
    consulta = null;
    if (!vale(r) || ler().pausado) return;
    let status: string;
    let auth: unknown;
    try {
      ({ status, auth } = (await servico.qr.consultar(r.pairingId, r.secret)) ?? { status: "" });
    } catch (e) {
      if (!vale(r)) return;
      if (ehApiError(e) && e.status === 404) void gerarQr(); // not counted
      else agendarConsulta(r);
      return;
    }
    if (!vale(r)) return;
    if (status === "APPROVED") {
      await entrar(auth as Parameters<typeof concluirPareamento>[0]);
      return;
    }
    if (status === "EXPIRED") {
      const regeneracoes = ler().regeneracoes + 1;
      definir({ regeneracoes, pausado: regeneracoes > MAX_REGENERACOES });
      if (regeneracoes <= MAX_REGENERACOES) void gerarQr();
      return;
    }
    agendarConsulta(r);
  }

  return {
    loja,
    gerarQr,
    tentarDeNovo: () => (aprovada ? entrar(aprovada) : gerarQr()),
    encerrar() {
      mostrada = false;
      pararConsulta();
      clearInterval(contagem);
    },
  };
}
