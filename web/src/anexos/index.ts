// `anexosLocais`: the page's knowledge of which attachments are in the account's media cache, the background
// downloads of ingested batches, and fresh links for attachments whose stored links went stale. View-once media
// are never written to the cache: they are left out of every download, and a file of one found there is deleted.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { marcarMudanca } from "../estado/geral";
import { nativo, type Mensagem, type Pedido } from "../nativo";
import { servico } from "../servico";
import { aoIngerir } from "../canal/ingestao";

import type { Anexo, Locais } from "./endereco";

interface EstadoDosAnexos {
  midiasLocais: Locais;
  emDownload: ReadonlySet<string>;
  desistidos: ReadonlySet<string>;
}

const vazio = (): EstadoDosAnexos => ({ midiasLocais: {}, emDownload: new Set(), desistidos: new Set() });
const loja = createStore<EstadoDosAnexos>(vazio);

export const anexosLocais = { get: loja.getState, subscribe: loja.subscribe };
export const useAnexosLocais = <T,>(seletor: (e: EstadoDosAnexos) => T): T => useStore(loja, seletor);

const temCopia = (id: string) => !!loja.getState().midiasLocais[id]?.arquivo;

// The copies known are those of the most recent lookups and downloads, at most `MAXIMO_DE_LOCAIS`: a window open
// for days under arrivals would otherwise keep one entry per attachment it ever met. One let go only costs a
// lookup in the cache again (a download of a file already there answers it at once).
export const MAXIMO_DE_LOCAIS = 2000;
const ordemDosLocais = new Set<string>(); // oldest first

function registrar(resposta: Locais): void {
  const ids = Object.keys(resposta);
  if (!ids.length) return;
  for (const id of ids) {
    ordemDosLocais.delete(id);
    ordemDosLocais.add(id);
  }
  const velhos: string[] = [];
  for (const id of ordemDosLocais) {
    if (ordemDosLocais.size - velhos.length <= MAXIMO_DE_LOCAIS) break;
    velhos.push(id);
  }
  for (const id of velhos) ordemDosLocais.delete(id);
  loja.setState((e) => {
    const midiasLocais = { ...e.midiasLocais, ...resposta };
    for (const id of velhos) delete midiasLocais[id];
    return { midiasLocais };
  });
}
function juntarEmDownload(ids: string[]): void {
  loja.setState((e) => ({ emDownload: new Set([...e.emDownload, ...ids]) }));
}
function tirarDeDownload(ids: string[]): void {
  loja.setState((e) => {
    const s = new Set(e.emDownload);
    for (const id of ids) s.delete(id);
    return { emDownload: s };
  });
}

const textoOuNulo = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

export function pedidoDoAnexo(a: Anexo): Pedido {
  return {
    id: String(a.id),
    url: textoOuNulo(a.url),
    thumbnailUrl: textoOuNulo(a.thumbnailUrl),
    mimeType: typeof a.mimeType === "string" ? a.mimeType : "",
  };
}

export interface AnexoDaMensagem {
  anexo: Anexo;
  conversa: string;
  mensagem: number | null;
}

const umaVez = (m: Mensagem) => !!m.viewOnce;

// Each attachment that may be cached: of the messages that are neither deleted nor view-once, with its
// conversation and its message's server id.
export function anexosDasMensagens(mensagens: readonly Mensagem[]): AnexoDaMensagem[] {
  const lista: AnexoDaMensagem[] = [];
  for (const m of mensagens) {
    if (m.deletedAt || umaVez(m) || !Array.isArray(m.attachments)) continue;
    for (const anexo of m.attachments) {
      if (anexo && anexo.id != null) {
        lista.push({ anexo, conversa: String(m.conversationId), mensagem: typeof m.id === "number" ? m.id : null });
      }
    }
  }
  return lista;
}

function unicosPorId(lista: Anexo[]): Anexo[] {
  const vistos = new Map<string, Anexo>();
  for (const a of lista) if (!vistos.has(String(a.id))) vistos.set(String(a.id), a);
  return [...vistos.values()];
}

const idsDosAnexos = (m: Mensagem): string[] =>
  Array.isArray(m.attachments) ? m.attachments.filter((a: Anexo) => a?.id != null).map((a: Anexo) => String(a.id)) : [];

// Deletes the cached files of view-once media (left by an older version or a sender's upload); not waited for.
function apagarUmaVez(ids: string[]): void {
  if (!ids.length) return;
  loja.setState((e) => {
    const midiasLocais = { ...e.midiasLocais };
    for (const id of ids) delete midiasLocais[id];
    return { midiasLocais };
  });
  for (const id of ids) ordemDosLocais.delete(id);
  void nativo.midia.apagar(ids).catch(() => {});
}

// Answers the local copies; a view-once medium found in the cache is deleted and answered as absent. A message
// still in the outbox (no server id) is left alone: its files are what the upload reads, and the acknowledgement
// removes them.
export async function consultarLocais(mensagens: readonly Mensagem[]): Promise<Locais> {
  const anexos: Anexo[] = [];
  const deUmaVez = new Set<string>();
  for (const m of mensagens) {
    if (!Array.isArray(m.attachments)) continue;
    anexos.push(...m.attachments.filter((a: Anexo) => a?.id != null));
    if (umaVez(m) && m.id != null) for (const id of idsDosAnexos(m)) deUmaVez.add(id);
  }
  if (!anexos.length) return {};
  let resposta: Locais;
  try {
    resposta = await nativo.midia.locais(unicosPorId(anexos).map(pedidoDoAnexo));
  } catch {
    return {};
  }
  const achados = [...deUmaVez].filter((id) => resposta[id]?.arquivo || resposta[id]?.miniatura);
  for (const id of deUmaVez) if (resposta[id]) resposta[id] = { arquivo: null, miniatura: null };
  registrar(Object.fromEntries(Object.entries(resposta).filter(([id]) => !deUmaVez.has(id))));
  apagarUmaVez(achados);
  return resposta;
}

// Starts the download of an ingested batch's attachments that have a link and no local copy; not waited for.
export function baixarNovos(mensagens: readonly Mensagem[]): void {
  const { emDownload } = loja.getState();
  const escolhidos = anexosDasMensagens(mensagens).filter(
    ({ anexo }) => !temCopia(String(anexo.id)) && !emDownload.has(String(anexo.id)) && textoOuNulo(anexo.url),
  );
  if (!escolhidos.length) return;
  const anexos = unicosPorId(escolhidos.map((x) => x.anexo));
  const ids = anexos.map((a) => String(a.id));
  const conversas = [...new Set(escolhidos.map((x) => x.conversa))];
  juntarEmDownload(ids);
  void nativo.midia
    .baixar(anexos.map(pedidoDoAnexo))
    .then((resposta) => {
      registrar(resposta);
      marcarMudanca({ conversas: false, mensagens: conversas });
    })
    .catch(() => {})
    .finally(() => tirarDeDownload(ids));
}

export const DISTANCIA_DAS_ANCORAS = 20;
export const MAXIMO_DE_ANCORAS = 40;
export const MENSAGENS_POR_ANCORA = 50;

// From the highest id down, each id at least 20 ids away from the anchors already taken; at most 40.
export function escolherAncoras(ids: readonly number[]): number[] {
  const ancoras: number[] = [];
  for (const id of [...new Set(ids)].sort((a, b) => b - a)) {
    if (ancoras.length >= MAXIMO_DE_ANCORAS) break;
    if (ancoras.some((a) => Math.abs(a - id) < DISTANCIA_DAS_ANCORAS)) continue;
    ancoras.push(id);
  }
  return ancoras;
}

// Fresh links around the given messages and downloads for their attachments without a local copy. Answers false
// when the download command failed (the refresh then stops there).
export async function renovarLinks(conversa: string, mensagens: readonly Mensagem[]): Promise<boolean> {
  const inicio = loja.getState();
  const procurados = anexosDasMensagens(mensagens).filter(({ anexo, mensagem }) => {
    const id = String(anexo.id);
    return mensagem !== null && !temCopia(id) && !inicio.desistidos.has(id) && !inicio.emDownload.has(id);
  });
  if (!procurados.length) return true;
  const queridos = new Set(procurados.map((x) => String(x.anexo.id)));

  const colhidos: Anexo[] = [];
  for (const ancora of escolherAncoras(procurados.map((x) => x.mensagem!))) {
    try {
      const r = await servico.conversas.mensagens(conversa, { around: ancora, limit: MENSAGENS_POR_ANCORA });
      for (const m of r.messages ?? []) if (Array.isArray(m.attachments)) colhidos.push(...m.attachments);
    } catch {
      // a failed request is skipped
    }
  }

  const emDownload = loja.getState().emDownload;
  const baixar = unicosPorId(
    colhidos.filter((a) => a?.id != null && queridos.has(String(a.id)) && !temCopia(String(a.id)) && !emDownload.has(String(a.id))),
  );
  if (baixar.length) {
    const ids = baixar.map((a) => String(a.id));
    juntarEmDownload(ids);
    try {
      registrar(await nativo.midia.baixar(baixar.map(pedidoDoAnexo)));
    } catch {
      return false;
    } finally {
      tirarDeDownload(ids);
    }
  }

  const semCopia = [...queridos].filter((id) => !temCopia(id));
  if (semCopia.length) loja.setState((e) => ({ desistidos: new Set([...e.desistidos, ...semCopia]) }));
  marcarMudanca({ conversas: false, mensagens: [conversa] });
  return true;
}

let buscando = false;

// Fresh links for every stored media message without a local copy; a call during a run does nothing.
export async function buscarMidiasFaltando(): Promise<void> {
  if (buscando) return;
  buscando = true;
  try {
    let mensagens: Mensagem[] = [];
    try {
      mensagens = await nativo.banco.comMidia();
    } catch {
      // counts as none
    }
    if (!mensagens.length) return;
    const resposta = await consultarLocais(mensagens);
    const porConversa = new Map<string, Mensagem[]>();
    for (const m of mensagens) {
      const faltando = (m.attachments ?? []).some((a: Anexo) => a?.id != null && !resposta[String(a.id)]?.arquivo);
      if (!faltando) continue;
      const c = String(m.conversationId);
      porConversa.set(c, [...(porConversa.get(c) ?? []), m]);
    }
    for (const [conversa, lista] of porConversa) {
      if (!(await renovarLinks(conversa, lista))) return;
    }
  } finally {
    buscando = false;
  }
}

// The conversation view's step for each loaded page: the local copies of its attachments, then fresh links for
// the messages still missing one. Answers the local copies found.
export async function locaisDaPagina(conversa: string, mensagens: readonly Mensagem[]): Promise<Locais> {
  const comAnexos = mensagens.filter((m) => !m.deletedAt && Array.isArray(m.attachments) && m.attachments.length);
  const resposta = await consultarLocais(comAnexos);
  const faltando = comAnexos.filter((m) => m.attachments.some((a: Anexo) => !resposta[String(a.id)]?.arquivo));
  if (faltando.length) void renovarLinks(conversa, faltando);
  return resposta;
}

export function limparAnexosLocais(): void {
  ordemDosLocais.clear();
  loja.setState(vazio());
}

// What the store took: downloads for what may be cached; a view-once medium the page knows a copy of loses it.
aoIngerir((mensagens) => {
  baixarNovos(mensagens);
  const { midiasLocais } = loja.getState();
  apagarUmaVez(mensagens.filter(umaVez).flatMap(idsDosAnexos).filter((id) => id in midiasLocais));
});

export * from "./endereco";
export * from "./visualizador.logica";
export * from "./salvar";
export * from "./vistas";
export * from "./umaVez";
export * from "./spoiler";
export { Visualizador, type PropsDoVisualizador } from "./visualizador";
export { UmaVez } from "./controleUmaVez";
export { SpoilerMidia } from "./capaDeSpoiler";
