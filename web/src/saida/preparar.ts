// `prepararArquivos`: takes picked paths or dropped files into the media cache, one at a time in order, measuring
// images and videos; each item is accepted or refused with its text.
import { nativo } from "../nativo";
import { limitesDeTamanho, nomeDoCaminho, recusas, tipoDoAnexo, tipoMimeDoArquivo } from "./arquivos";
import { medirImagem, lerVideo, type Medidas } from "./medidas";
import type { ArquivoPreparado } from "./tipos";

// A dropped file as the page holds it.
export interface ArquivoSolto {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}
export type ItemDeEntrada = string | ArquivoSolto;

export interface Preparados {
  arquivos: ArquivoPreparado[];
  recusados: string[];
}

// How stored files are read back; the page uses the asset protocol, tests give their own.
export interface Leitores {
  medirImagem(caminho: string): Promise<{ width: number | null; height: number | null }>;
  lerVideo(caminho: string, localId: string): Promise<Medidas | null>;
}

const leitoresDaPagina: Leitores = { medirImagem, lerVideo };

const GRANDE = "GRANDE";

export async function prepararArquivos(itens: ItemDeEntrada[], leitores: Leitores = leitoresDaPagina): Promise<Preparados> {
  const r: Preparados = { arquivos: [], recusados: [] };
  for (const item of itens) {
    const caminho = typeof item === "string" ? item : null;
    const nome = caminho != null ? nomeDoCaminho(caminho) : (item as ArquivoSolto).name;
    const mime = tipoMimeDoArquivo(nome, caminho != null ? null : (item as ArquivoSolto).type);
    if (!mime) {
      r.recusados.push(recusas.tipo(nome));
      continue;
    }
    const type = tipoDoAnexo(mime);
    const localId = crypto.randomUUID();
    const limite = limitesDeTamanho[type];

    let tamanho: number;
    try {
      if (caminho != null) {
        tamanho = await nativo.midia.preparar(caminho, localId, mime, limite);
      } else {
        const solto = item as ArquivoSolto;
        if (solto.size > limite) throw GRANDE; // refused without being read
        tamanho = await nativo.midia.receber(await solto.arrayBuffer(), localId, mime);
      }
    } catch (e) {
      await apagar(localId);
      r.recusados.push(e === GRANDE ? recusas.grande(nome) : recusas.ilegivel(nome));
      continue;
    }

    const arquivo: ArquivoPreparado = {
      localId, type, nome, mime, tamanho, width: null, height: null, durationMs: null, miniatura: 0,
    };
    try {
      const locais = await nativo.midia.locais([{ id: localId, url: null, thumbnailUrl: null, mimeType: mime }]);
      const principal = locais[localId]?.arquivo;
      if (!principal) throw new Error("sem arquivo");
      if (type === "IMAGE") {
        Object.assign(arquivo, await leitores.medirImagem(principal));
      } else if (type === "VIDEO") {
        const v = await leitores.lerVideo(principal, localId);
        if (v) Object.assign(arquivo, v);
      }
    } catch {
      await apagar(localId);
      r.recusados.push(recusas.ilegivel(nome));
      continue;
    }
    r.arquivos.push(arquivo);
  }
  return r;
}

const apagar = (id: string) => nativo.midia.apagar([id]).catch(() => {});
