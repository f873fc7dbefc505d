// The badge follows the store's unread total and is set only when the total changes; the sign-out's 0 counts as
// the last total passed.
import { beforeEach, expect, test, vi } from "vitest";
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

test("slow reads in a burst are spaced out, and the badge still ends on the store's last total", async () => {
  await comNaoLidas("u1", 1);
  const ler = nativo.banco.totalNaoLidas;
  const espiao = vi.spyOn(nativo.banco, "totalNaoLidas").mockImplementation(async () => {
    await new Promise((r) => setTimeout(r, 20));
    return ler();
  });
  try {
    const pedidos: Promise<void>[] = [];
    for (let i = 0; i < 12; i++) {
      if (i === 8) await nativo.banco.gravarConversas([{ id: "c1", unreadCount: 6 }]);
      pedidos.push(atualizarSelo());
      await new Promise((r) => setTimeout(r, 10));
    }
    await Promise.all(pedidos);
    expect(espiao.mock.calls.length).toBeLessThan(6);
    expect(nativoFalso.selos.at(-1)).toBe(7);
  } finally {
    espiao.mockRestore();
  }
});
