// `historicoCelular`: the phone's older history. The key travels in the pairing QR code, is kept in the vault
// entry "historico." + user id, and goes back to the native import when the phone has uploaded its package.
import { avisar } from "../estado/avisos";
import { estadoGeral, marcarMudanca, meuId } from "../estado/geral";
import { nativo } from "../nativo";
import { servico } from "../servico";
import { buscarMidiasFaltando } from "../anexos";
import { atualizarSelo } from "../canal/selo";

const entrada = (usuario: string) => "historico." + usuario;
export const ESPERAS_S = [3, 6, 10, 20, 30, 45];

let chavePendente: string | null = null;
let importando = false;

export const textoDoTrazido = (n: number) =>
  `${n} ${n === 1 ? "mensagem trazida" : "mensagens trazidas"} do celular`;

// Each QR code gets a new key; only the key of the code that was approved is kept.
export async function novaChaveParaQr(): Promise<string> {
  const chave = await nativo.novaChaveHistorico();
  chavePendente = chave;
  return chave;
}

export async function guardarChave(usuario: string): Promise<void> {
  const chave = chavePendente;
  if (chave == null) return;
  try {
    await nativo.cofre.gravar(entrada(usuario), chave);
    if (chavePendente === chave) chavePendente = null;
  } catch {
    // without the key the phone's packages cannot be opened; it stays pending, so that entering again after a
    // keyring failure still stores it
  }
}

export async function apagarChave(usuario: string): Promise<void> {
  try {
    await nativo.cofre.apagar(entrada(usuario));
  } catch {
    // already gone
  }
}

// Single-flight without a re-run: a call during an import answers 0 at once.
export async function importarPendentes(usuario: string): Promise<number> {
  if (importando) return 0;
  importando = true;
  try {
    let chave: string | null = null;
    try {
      chave = await nativo.cofre.ler(entrada(usuario));
    } catch {
      chave = null;
    }
    if (!chave) return 0;
    const r = await servico.historico.pendentes();
    const transferencias = Array.isArray(r?.transfers) ? r.transfers : [];
    if (!transferencias.length) return 0;
    estadoGeral.set({ historico: "trazendo" });
    let total = 0;
    for (const t of transferencias) {
      try {
        total += (await nativo.importarHistorico(chave, t.downloadUrl, usuario)).mensagens;
      } catch (e) {
        console.warn("Histórico do celular não abriu", e);
      }
      try {
        await servico.historico.concluido(t.id);
      } catch {
        // the service offers it again later at worst
      }
    }
    estadoGeral.set({ historico: "pronto" });
    marcarMudanca({ mensagens: Object.keys(estadoGeral.get().versaoMensagens) });
    void atualizarSelo();
    void buscarMidiasFaltando();
    return total;
  } finally {
    importando = false;
  }
}

const esperar = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

// Checks for the phone's package after each wait; a sign-out or another account ends the loop.
export async function esperarHistorico(usuario: string): Promise<void> {
  estadoGeral.set({ historico: "esperando" });
  for (const s of ESPERAS_S) {
    await esperar(s * 1000);
    if (meuId() !== usuario) return;
    let n = 0;
    try {
      n = await importarPendentes(usuario);
    } catch {
      n = 0;
    }
    if (n > 0) {
      avisar("ok", textoDoTrazido(n));
      return;
    }
    if (estadoGeral.get().historico === "pronto") return;
  }
  if (estadoGeral.get().historico === "esperando") estadoGeral.set({ historico: "nada" });
}

export async function pedirHistorico(): Promise<void> {
  await servico.historico.pedir();
  avisar("info", "Pedimos as conversas ao seu celular. Deixe o app aberto nele.");
  const usuario = meuId();
  if (usuario) void esperarHistorico(usuario);
}
