// The privacy rules of the settings: read once per opening, each rule saved whole (mode and both lists).
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { NomeDoIcone } from "../../componentes";
import type { Usuario } from "../../nativo";
import { servico, type CampoDePrivacidade } from "../../servico";

export type Modo = "EVERYONE" | "CONTACTS" | "NOBODY";
export interface Regra {
  mode: Modo;
  allow: Usuario[];
  deny: Usuario[];
}
export type Lado = "allow" | "deny";

export const camposDePrivacidade: { campo: CampoDePrivacidade; icone: NomeDoIcone; titulo: string; pergunta: string }[] = [
  { campo: "photo", icone: "olho", titulo: "Foto do perfil", pergunta: "Quem vê a sua foto" },
  { campo: "groupAdd", icone: "grupo", titulo: "Grupos", pergunta: "Quem pode pôr você em grupos (os outros mandam convite)" },
  { campo: "calls", icone: "celular", titulo: "Chamadas", pergunta: "Quem pode ligar para você" },
];

export const modosDePrivacidade: { modo: Modo; rotulo: string }[] = [
  { modo: "EVERYONE", rotulo: "Todos" },
  { modo: "CONTACTS", rotulo: "Minhas conversas" },
  { modo: "NOBODY", rotulo: "Ninguém" },
];

export interface EstadoDaPrivacidade {
  fase: "carregando" | "falhou" | "pronta";
  disponivel: boolean;
  regras: Partial<Record<CampoDePrivacidade, Regra>>;
}

const loja = createStore<EstadoDaPrivacidade>(() => ({ fase: "carregando", disponivel: false, regras: {} }));
export const estadoPrivacidade = { get: loja.getState, set: loja.setState, subscribe: loja.subscribe };
export const usePrivacidade = <T,>(seletor: (e: EstadoDaPrivacidade) => T): T => useStore(loja, seletor);

const lista = (v: unknown): Usuario[] => (Array.isArray(v) ? v.filter((u) => u && typeof u.id === "string") : []);

export function lerRegra(v: any): Regra {
  return { mode: (typeof v?.mode === "string" ? v.mode : "EVERYONE") as Modo, allow: lista(v?.allow), deny: lista(v?.deny) };
}

export async function carregarPrivacidade(): Promise<void> {
  loja.setState({ fase: "carregando", disponivel: false, regras: {} });
  try {
    const r = await servico.privacidade.obter();
    const regras: EstadoDaPrivacidade["regras"] = {};
    for (const { campo } of camposDePrivacidade) regras[campo] = lerRegra((r?.rules as any)?.[campo]);
    loja.setState({ fase: "pronta", disponivel: r?.available === true, regras });
  } catch {
    loja.setState({ fase: "falhou" });
  }
}

// Merges the change into the rule and saves it whole; the answered rule, when the service gives one, replaces it.
// Fails with the service's error.
export async function salvarRegra(campo: CampoDePrivacidade, mudanca: Partial<Regra>): Promise<void> {
  const regra = { ...lerRegra(loja.getState().regras[campo]), ...mudanca };
  const resposta: unknown = await servico.privacidade.gravar(
    campo,
    regra.mode,
    regra.allow.map((u) => u.id),
    regra.deny.map((u) => u.id),
  );
  const guardada = resposta && typeof resposta === "object" && "mode" in resposta ? lerRegra(resposta) : regra;
  loja.setState((e) => ({ regras: { ...e.regras, [campo]: guardada } }));
}

// The exception buttons of a rule: "Sempre permitir" unless everyone may, "Nunca permitir" unless nobody may.
export function botoesDeExcecao(regra: Regra): { lado: Lado; rotulo: string }[] {
  const botoes: { lado: Lado; rotulo: string }[] = [];
  const contagem = (n: number) => (n > 0 ? ` (${n})` : "");
  if (regra.mode !== "EVERYONE") botoes.push({ lado: "allow", rotulo: `Sempre permitir${contagem(regra.allow.length)}` });
  if (regra.mode !== "NOBODY") botoes.push({ lado: "deny", rotulo: `Nunca permitir${contagem(regra.deny.length)}` });
  return botoes;
}

export const tituloDoLado = (lado: Lado) => (lado === "allow" ? "Sempre permitir" : "Nunca permitir");

// The exceptions editor's list: results not yet in the list come first; then the people of the list.
export function ofertasDaBusca(resultados: readonly Usuario[], naLista: readonly Usuario[]): Usuario[] {
  const ids = new Set(naLista.map((u) => u.id));
  return resultados.filter((u) => !ids.has(u.id));
}

export const incluirNaLista = (lista: readonly Usuario[], u: Usuario): Usuario[] =>
  lista.some((x) => x.id === u.id) ? [...lista] : [...lista, u];
export const tirarDaLista = (lista: readonly Usuario[], id: string): Usuario[] => lista.filter((u) => u.id !== id);
