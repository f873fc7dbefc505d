// What the QR box shows, in its precedence: entering, an error, paused, the code, a placeholder.
import { expect, test } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { createStore } from "zustand/vanilla";
import { ConteudoDoQr, Medidor, fracaoDesenhada } from "./entrar";
import type { EstadoDoPareamento } from "./pareamento";

const base: EstadoDoPareamento = {
  resposta: null, imagem: null, erro: null, pausado: false, entrando: false, restante: 1, regeneracoes: 0,
};
const mostra = (e: Partial<EstadoDoPareamento>) =>
  renderToStaticMarkup(<ConteudoDoQr estado={{ ...base, ...e }} gerarQr={() => {}} />);

test.each([
  [{ entrando: true, erro: "x", pausado: true, imagem: "data:," }, "Conectando…"],
  [{ erro: "Sem conexão com o servidor. Confira a internet.", pausado: true, imagem: "data:," }, "Tentar de novo"],
  [{ pausado: true, imagem: "data:," }, "Clique para gerar outro código"],
  [{ imagem: "data:image/png;base64,AA" }, 'alt="QR Code para entrar"'],
  [{}, "entrar-reserva"],
])("%o shows %s", (estado, texto) => {
  expect(mostra(estado)).toContain(texto);
});

test("the error text is shown as given", () => {
  expect(mostra({ erro: "Não deu para gerar o QR Code." })).toContain("Não deu para gerar o QR Code.");
});

// The gauge: whole pieces for the life left, then one tip holding the rest of it.
test.each([
  [1, 48, null],
  [0.5, 24, null],
  [0.5 + 0.25 / 48, 24, 0.75],
  [0.01, 0, 1 - 0.48],
  [0, 0, null],
])("a gauge at %f draws %i whole pieces and a tip %s hidden", (restante, inteiros, escondidaDaPonta) => {
  const loja = createStore<EstadoDoPareamento>(() => ({ ...base, restante }));
  const svg = renderToStaticMarkup(<Medidor loja={loja} />);
  const pedacos = [...svg.matchAll(/<path [^>]*>/g)].map((m) => m[0]);
  const ponta = pedacos.filter((p) => p.includes("entrar-medidor-ponta"));
  expect(pedacos.length - ponta.length).toBe(inteiros);
  if (escondidaDaPonta === null) return expect(ponta).toEqual([]);
  const [traco, deslocamento] = ["stroke-dasharray", "stroke-dashoffset"].map((a) =>
    parseFloat(new RegExp(`${a}="([^" ]+)`).exec(ponta[0])![1]),
  );
  expect(deslocamento / traco).toBeCloseTo(escondidaDaPonta, 6);
});

// In use the gauge draws every step of the countdown; at rest it holds whole seconds of the code's life.
test.each([
  [0.5 + 0.1 / 120, false, 0.5 + 0.1 / 120],
  [0.5 + 0.1 / 120, true, 0.5 + 1 / 120],
  [0.5, true, 0.5],
  [0.001, true, 1 / 120],
  [0, true, 0],
  [1, true, 1],
])("a fraction of %f, at rest %s, is drawn as %f", (restante, repousa, desenhada) => {
  const resposta = { qr: "q", pairingId: "p", secret: "s", expiresAt: "", expiresIn: 120 };
  expect(fracaoDesenhada({ ...base, resposta, restante }, repousa)).toBeCloseTo(desenhada, 9);
  expect(fracaoDesenhada({ ...base, restante }, repousa)).toBe(restante); // no code held
});
