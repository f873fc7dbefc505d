// What the QR box shows, in its precedence: entering, an error, paused, the code, a placeholder.
import { expect, test } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { ConteudoDoQr } from "./entrar";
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
