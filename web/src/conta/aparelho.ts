// `descritorDoAparelho`: this computer as the service knows it, read once per page load; each call also hands the
// device id to the session module for token refreshes.
import { nativo } from "../nativo";
import { definirIdDoAparelho } from "../servico/sessao";

export interface DescritorDoAparelho {
  deviceId: string;
  deviceName: string;
  platform: "desktop";
  sistema: string;
}

let lido: Promise<DescritorDoAparelho> | null = null;

export async function descritorDoAparelho(): Promise<DescritorDoAparelho> {
  const pedido = (lido ??= nativo.aparelho().then((a) => ({
    deviceId: a.deviceId,
    deviceName: a.deviceName,
    platform: "desktop" as const,
    sistema: a.sistema,
  })));
  try {
    const d = await pedido;
    definirIdDoAparelho(d.deviceId);
    return d;
  } catch (e) {
    if (lido === pedido) lido = null; // a failure is not kept: the next call asks again
    throw e;
  }
}
