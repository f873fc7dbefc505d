// The badge follows the store's unread total and is set only when the total changes; the sign-out's 0 counts as
// the last total passed.
import { beforeEach, expect, test } from "vitest";
import { nativoFalso, reiniciarNativo } from "../testes/nativoDaConta";
import { nativo } from "../nativo";
import { atualizarSelo, zerarSelo } from "./selo";

beforeEach(() => reiniciarNativo());

const comNaoLidas = async (usuario: string, ...contagens: number[]) => {
  await nativo.banco.abrir(usuario);
  await nativo.banco.gravarConversas(contagens.map((unreadCount, i) => ({ id: `c${i}`, unreadCount })));
};

test("set only when the total changes; a failed count is 0; after a sign-out the next account's total arrives", async () => {
  await atualizarSelo(); // no store open: counts as 0
  await comNaoLidas("u1", 2, 1);
  await atualizarSelo();
  await atualizarSelo();
  expect(nativoFalso.selos).toEqual([0, 3]);
  await zerarSelo();
  await atualizarSelo(); // the same account's store is still open
  await comNaoLidas("u2", 0);
  await atualizarSelo();
  await comNaoLidas("u3", 4);
  await atualizarSelo();
  expect(nativoFalso.selos).toEqual([0, 3, 0, 3, 0, 4]);
});

test("a failing badge command is ignored", async () => {
  nativoFalso.falhar.set("selo", "sem selo");
  await comNaoLidas("u1", 5);
  await expect(atualizarSelo()).resolves.toBeUndefined();
  await expect(zerarSelo()).resolves.toBeUndefined();
});

test("calls during an update join it and read the total once more when it ends", async () => {
  await comNaoLidas("u1", 1, 2);
  const antes = nativoFalso.chamadas.length;
  await Promise.all([atualizarSelo(), atualizarSelo(), atualizarSelo(), atualizarSelo()]);
  expect(nativoFalso.chamadas.slice(antes).filter(([n]) => n === "total_nao_lidas")).toHaveLength(2);
  expect(nativoFalso.selos).toEqual([3]);
});
