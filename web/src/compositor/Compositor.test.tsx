// What the composer draws for its inputs: which buttons show, the context strip and the countdown.
import { expect, test, vi } from "vitest";
import { renderToString } from "react-dom/server";
import { Compositor, type PropsDoCompositor } from "./Compositor";

vi.spyOn(console, "error").mockImplementation(() => {}); // useLayoutEffect's server-rendering warning

const base: PropsDoCompositor = {
  conversa: "cnv-1", resposta: null, editando: null, eu: "eu", cancelar: () => {}, enviar: () => {},
  lentoAte: null, anexar: () => {}, rascunho: null, figurinha: () => {},
};
const desenhar = (p: Partial<PropsDoCompositor>) => renderToString(<Compositor {...base} {...p} />);
const titulos = (html: string) => [...html.matchAll(/title="([^"]+)"/g)].map((m) => m[1]);

test.each([
  ["all buttons", {}, ["Mandar foto, vídeo ou documento", "Emojis", "Figurinhas", "Opções de envio", "Enviar (Enter). Clique com o botão direito para mais opções"]],
  ["no attach or sticker action", { anexar: null, figurinha: null }, ["Emojis", "Opções de envio", "Enviar (Enter). Clique com o botão direito para mais opções"]],
  ["editing", { editando: { id: 1, senderId: "eu", content: "x" } }, ["Cancelar (Esc)", "Emojis", "Enviar (Enter). Clique com o botão direito para mais opções"]],
  ["slow mode", { lentoAte: Date.now() + 20_000 }, ["Mandar foto, vídeo ou documento", "Emojis", "Figurinhas", "Opções de envio", "Modo lento ligado neste grupo"]],
  ["slow mode while editing", { lentoAte: Date.now() + 20_000, editando: { id: 1, senderId: "eu" } }, ["Cancelar (Esc)", "Emojis", "Enviar (Enter). Clique com o botão direito para mais opções"]],
] as [string, Partial<PropsDoCompositor>, string[]][])("%s", (_n, p, esperado) => {
  expect(titulos(desenhar(p))).toEqual(esperado);
});

test("placeholders, the context headings and the countdown text", () => {
  expect(desenhar({})).toContain('placeholder="Escreva uma mensagem"');
  const editando = desenhar({ editando: { id: 1, senderId: "eu", type: "TEXT", content: "oi" } });
  expect(editando).toContain('placeholder="Edite a mensagem"');
  expect(editando).toContain("Editando mensagem");
  expect(desenhar({ resposta: { id: 2, senderId: "ana", senderName: "Ana", type: "TEXT", content: "oi" } })).toContain("Respondendo a Ana");
  expect(desenhar({ lentoAte: Date.now() + 19_500 })).toMatch(/class="modo-lento"[^>]*>0:20</);
});
