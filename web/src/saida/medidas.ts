// Reading stored images and videos back through the asset protocol: an image's natural size; a video's size,
// duration and a JPEG thumbnail of one frame (at most 480 px on its longer side).
import { nativo } from "../nativo";
import { enderecoLocal } from "../anexos/endereco";

export interface Medidas {
  width: number | null;
  height: number | null;
  durationMs: number | null;
  miniatura: number;
}

// A file that does not load gives null for both.
export function medirImagem(caminho: string): Promise<{ width: number | null; height: number | null }> {
  return new Promise((ok) => {
    const img = new Image();
    img.onload = () => ok({ width: img.naturalWidth || null, height: img.naturalHeight || null });
    img.onerror = () => ok({ width: null, height: null });
    img.src = enderecoLocal(caminho) ?? "";
  });
}

// Resolves on the event, fails on the element's error event or after the time-out.
export function esperarEvento(alvo: HTMLElement, evento: string, ms = 15000): Promise<void> {
  return new Promise((ok, falha) => {
    const fim = (f: () => void) => {
      clearTimeout(prazo);
      alvo.removeEventListener(evento, aoEvento);
      alvo.removeEventListener("error", aoErro);
      f();
    };
    const aoEvento = () => fim(ok);
    const aoErro = () => fim(() => falha(new Error("erro ao ler o vídeo")));
    const prazo = setTimeout(() => fim(() => falha(new Error("tempo esgotado"))), ms);
    alvo.addEventListener(evento, aoEvento);
    alvo.addEventListener("error", aoErro);
  });
}

const jpeg = (canvas: HTMLCanvasElement) =>
  new Promise<Blob | null>((ok) => canvas.toBlob((b) => ok(b), "image/jpeg", 0.8));

// Any failure gives no values at all: the video is still accepted, without size, duration or thumbnail.
export async function lerVideo(caminho: string, localId: string): Promise<Medidas | null> {
  let objeto: string | null = null;
  try {
    const corpo = await (await fetch(enderecoLocal(caminho) ?? "")).blob();
    objeto = URL.createObjectURL(corpo);
    const v = document.createElement("video");
    v.muted = true;
    v.preload = "auto";
    const metadados = esperarEvento(v, "loadedmetadata");
    v.src = objeto;
    await metadados;
    const durationMs = Number.isFinite(v.duration) ? Math.round(v.duration * 1000) : null;
    const width = v.videoWidth || null;
    const height = v.videoHeight || null;
    const busca = esperarEvento(v, "seeked");
    v.currentTime = Math.min(1, (Number.isFinite(v.duration) ? v.duration : 0) / 3);
    await busca;
    const escala = Math.min(1, 480 / Math.max(v.videoWidth, v.videoHeight, 1));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(v.videoWidth * escala));
    canvas.height = Math.max(1, Math.round(v.videoHeight * escala));
    canvas.getContext("2d")!.drawImage(v, 0, 0, canvas.width, canvas.height);
    const dados = await jpeg(canvas);
    const miniatura = dados && dados.size ? await nativo.midia.receber(dados, localId, "image/jpeg", true) : 0;
    return { width, height, durationMs, miniatura };
  } catch {
    return null;
  } finally {
    if (objeto) URL.revokeObjectURL(objeto);
  }
}
