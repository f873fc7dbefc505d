// @vitest-environment jsdom
// The privacy exceptions editor with the keyboard: a person taken out of the list gives the focus to the next
// person's button, and the last one to the search field, never to the page.
import { afterEach, beforeEach, expect, test } from "vitest";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { ExcecoesDePrivacidade } from "./privacidade";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

let caixa: HTMLDivElement;
let raiz: Root;
beforeEach(() => {
  caixa = document.createElement("div");
  document.body.appendChild(caixa);
  raiz = createRoot(caixa);
});
afterEach(() => {
  act(() => raiz.unmount());
  caixa.remove();
});

test("taking people out moves the focus to the next one, then to the search field", () => {
  const inicial = [
    { id: "u-ana", name: "Ana Souza" },
    { id: "u-bruno", name: "Bruno Lima" },
  ] as any[];
  act(() => raiz.render(<ExcecoesDePrivacidade campo="photo" lado="allow" inicial={inicial} fechar={() => {}} />));
  const tirar = (nome: string) => document.querySelector<HTMLButtonElement>(`button[aria-label="Tirar ${nome}"]`)!;
  act(() => tirar("Ana Souza").focus());
  act(() => tirar("Ana Souza").click());
  expect(document.activeElement).toBe(tirar("Bruno Lima"));
  act(() => tirar("Bruno Lima").click());
  expect((document.activeElement as HTMLElement).classList.contains("excecoes-busca")).toBe(true);
});
