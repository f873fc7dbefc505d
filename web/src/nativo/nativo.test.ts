// The command table's calling conventions, recorded at a stand-in of the command bridge.
import { beforeEach, expect, test } from "vitest";
import { nativo } from ".";

const chamadas: [string, unknown][] = [];
(globalThis as any).webkit = {
  messageHandlers: {
    quorla: {
      async postMessage(m: string) {
        const i = m.indexOf("\n");
        chamadas.push([m.slice(0, i), JSON.parse(m.slice(i + 1))]);
        if (m.startsWith("conversa\n")) throw new Error("Banco local ainda não foi aberto");
        return m.startsWith("aparelho\n") ? '{"deviceId":"d1","deviceName":"Quorla no Linux","sistema":"Linux"}' : "null";
      },
    },
  },
};
beforeEach(() => {
  chamadas.length = 0;
});

test("arguments go as one object with camelCase keys in order, left-out ones as null", async () => {
  await nativo.banco.mensagens("cnv-ana");
  await nativo.importarHistorico("chave", "http://localhost/x", "usr-demo");
  await nativo.arquivos.abrir(null, "/tmp/a", "a.pdf", "m1");
  await nativo.aparelho();
  expect(chamadas).toEqual([
    ["mensagens", { conversa: "cnv-ana", antesDe: null, limite: null }],
    ["importar_historico", { chave: "chave", url: "http://localhost/x", eu: "usr-demo" }],
    ["abrir_arquivo", { url: null, local: "/tmp/a", nome: "a.pdf", id: "m1" }],
    ["aparelho", {}],
  ]);
  expect(Object.keys(chamadas[0][1] as object)).toEqual(["conversa", "antesDe", "limite"]);
});

test("the current time goes with apagada and marcar_saida", async () => {
  await nativo.banco.apagada("cnv-ana", 5, "everyone");
  await nativo.banco.marcarSaida(["cnv-ana"]);
  for (const [, args] of chamadas) expect((args as any).quando).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
});

test("midia.apagar with an empty list makes no command call", async () => {
  expect(await nativo.midia.apagar([])).toBeNull();
  expect(chamadas).toEqual([]);
  await nativo.midia.apagar(["ab"]);
  expect(chamadas).toEqual([["midia_apagar", { ids: ["ab"] }]]);
});

test("a failed command rejects with its text, not an error object", async () => {
  await expect(nativo.banco.conversa("x")).rejects.toBe("Banco local ainda não foi aberto");
});

test("an answer is the bridge's JSON text parsed, members in the order written", async () => {
  expect(Object.keys(await nativo.aparelho())).toEqual(["deviceId", "deviceName", "sistema"]);
  expect(await nativo.selo(1)).toBeNull();
});
