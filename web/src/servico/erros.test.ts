import { expect, test } from "vitest";
import { ApiError, textoDoErro } from "./erros";

const api = (code: string, message = "do serviço") => new ApiError(code, message, 400);

test.each([
  [api("NETWORK"), "Sem conexão com o servidor. Confira a internet."],
  [api("TIMEOUT"), "Sem conexão com o servidor. Confira a internet."],
  [api("RATE_LIMITED"), "Muitas tentativas seguidas. Espere um pouco."],
  [api("FORBIDDEN"), "Você não participa mais desta conversa."],
  [api("NOT_A_MEMBER"), "Você não participa mais desta conversa."],
  [api("NOT_ADMIN"), "Só os administradores podem fazer isso aqui."],
  [api("BLOCKED"), "Não dá para mandar mensagem para esta pessoa."],
  [api("ACCOUNT_SUSPENDED"), "Esta conta está suspensa."],
  [api("FEATURE_UNAVAILABLE"), "Este recurso ainda não está disponível. Tente mais tarde."],
  [api("UNAUTHENTICATED", "Sem sessão"), "Sem sessão"],
  [api("VALIDATION_ERROR", "Campo inválido"), "Campo inválido"],
  [api("HTTP_ERROR", ""), "Não deu certo. Tente de novo."],
  [new Error("Quebrou"), "Quebrou"],
  [new Error(""), "Não deu certo. Tente de novo."],
  ["Banco local ainda não foi aberto", "Não deu certo. Tente de novo."], // a native command's failure text
  [null, "Não deu certo. Tente de novo."],
  [{ message: "objeto comum" }, "Não deu certo. Tente de novo."],
])("textoDoErro(%o) = %s", (falha, texto) => {
  expect(textoDoErro(falha)).toBe(texto);
});

test("the caller's fallback replaces the default", () => {
  expect(textoDoErro("falhou", "Não deu para gerar o QR Code.")).toBe("Não deu para gerar o QR Code.");
  expect(textoDoErro(api("HTTP_ERROR", ""), "Outro texto")).toBe("Outro texto");
});

test("rede is true exactly for NETWORK and TIMEOUT", () => {
  expect(["NETWORK", "TIMEOUT", "INTERNAL", "HTTP_ERROR"].map((c) => api(c).rede)).toEqual([true, true, false, false]);
  expect(api("X").name).toBe("ApiError");
  expect(api("X")).toBeInstanceOf(Error);
});
