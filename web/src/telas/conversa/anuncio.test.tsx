// @vitest-environment jsdom
// The announcement of an arrival while the conversation is open: a window of the history that let the newest
// messages go (the reader far up) announces nothing, nor does it when it comes back to them; a later arrival does.
import { afterEach, beforeEach, expect, test } from "vitest";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { Mensagem } from "../../nativo";
import { useAnuncioDeChegada, type Anuncio } from "./anuncio";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const m = (id: number, createdAt = new Date(Date.now() + 60_000).toISOString()): Mensagem => ({
  key: `k${id}`,
  id,
  senderId: "ana",
  senderName: "Ana",
  type: "TEXT",
  content: `m${id}`,
  createdAt,
});
const antiga = (id: number) => m(id, "2026-01-01T10:00:00.000Z");

let caixa: HTMLDivElement;
let raiz: Root;
let ultimo: Anuncio | null = null;
function Sonda({ ms, aoVivo, ultima }: { ms: Mensagem[]; aoVivo: boolean; ultima: Mensagem | null }) {
  ultimo = useAnuncioDeChegada(ms, "eu", aoVivo, ultima);
  return null;
}
const mostrar = (ms: Mensagem[], aoVivo = true, ultima: Mensagem | null = null) =>
  act(() => raiz.render(<Sonda ms={ms} aoVivo={aoVivo} ultima={ultima} />));
beforeEach(() => {
  ultimo = null;
  caixa = document.createElement("div");
  document.body.append(caixa);
  raiz = createRoot(caixa);
});
afterEach(() => {
  act(() => raiz.unmount());
  caixa.remove();
});

test("a window away from the newest messages and back announces only the arrivals, from the conversation's last message", () => {
  mostrar([antiga(1), antiga(2), antiga(3)]);
  expect(ultimo).toBeNull();
  // Far up: the window ends at an older message; the conversation's last one is still the one seen.
  mostrar([antiga(1)], false, antiga(3));
  expect(ultimo).toBeNull();
  // Something arrives meanwhile.
  mostrar([antiga(1)], false, m(4));
  expect(ultimo?.texto).toContain("m4");
  // Back at the newest, which came while the reader was away: taken as seen.
  mostrar([antiga(2), antiga(3), m(4), m(5)]);
  expect(ultimo?.vez).toBe(1);
  mostrar([antiga(2), antiga(3), m(4), m(5), m(6)]);
  expect(ultimo?.texto).toContain("m6");
});
