// The demo phone: from a picture of the screen it reads the pairing code as the page draws it, approves that
// pairing with the key the code carries, and uploads a history package that opens with that key.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { gunzipSync } from "node:zlib";
import { randomBytes } from "node:crypto";
import QRCode from "qrcode";
import { criarServico } from "../lib/app.js";
import { abrirHistorico } from "../lib/historico.js";
import { iniciarCelular, pareamentoDoTexto } from "../lib/celular.js";

let s, pasta;
before(async () => {
  s = await criarServico({ porta: 0 });
  pasta = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-celular-teste-"));
});
after(async () => {
  await s.fechar();
  fs.rmSync(pasta, { recursive: true, force: true });
});

const chave = () => randomBytes(32).toString("base64url");
const post = async (caminho, corpo, token) => {
  const r = await fetch(s.origem + caminho, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: "Bearer " + token } : {}) },
    body: JSON.stringify(corpo),
  });
  return { status: r.status, json: await r.json().catch(() => null) };
};
const ate = async (f, ms, oque) => {
  const fim = Date.now() + ms;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > fim) throw new Error("esperou demais: " + oque);
    await new Promise((ok) => setTimeout(ok, 50));
  }
};

test("a pairing code is the service's text with the key after &k=; anything else is not one", () => {
  const k = chave();
  assert.deepEqual(pareamentoDoTexto(`quorla://entrar?p=par-1&s=segredo&k=${k}`), { pairingId: "par-1", chave: k });
  for (const texto of [
    "quorla://entrar?p=par-1&s=segredo", `quorla://entrar?p=par-1&s=segredo&k=${k.slice(1)}`,
    `quorla://entrar?s=segredo&k=${k}`, `https://entrar?p=par-1&k=${k}`, `quorla://sair?p=par-1&k=${k}`, "Oi",
  ]) {
    assert.equal(pareamentoDoTexto(texto), null, texto);
  }
});

test("the phone approves the code it sees with that code's key, then uploads history that opens with it", async () => {
  const pedir = (deviceId) => post("/v1/auth/qr/start", { device: { deviceId, deviceName: "PC", platform: "desktop" } });
  const outra = (await pedir("outro-pc")).json; // waits too, but is not on this screen
  const minha = (await pedir("este-pc")).json;
  const k = chave();
  // The screen as the page draws it (the key only in the picture), and beside it a code without a key.
  const tela = path.join(pasta, "tela.png"), semChave = path.join(pasta, "sem-chave.png");
  const desenho = { errorCorrectionLevel: "M", margin: 0, width: 216, color: { dark: "#0d1622", light: "#ffffff" } };
  await QRCode.toFile(tela, `${minha.qr}&k=${k}`, desenho);
  await QRCode.toFile(semChave, outra.qr, desenho);
  const celular = iniciarCelular({
    origem: s.origem, intervaloMs: 50, historicoEmMs: 10,
    capturar: async () => ({ arquivos: [semChave, tela], limpar() {} }),
  });
  try {
    const poll = (p) => post("/v1/auth/qr/poll", { pairingId: p.pairingId, secret: p.secret, privacyPolicyVersion: "2026-10-04.2" });
    const aprovado = await ate(async () => {
      const r = (await poll(minha)).json;
      return r.status === "APPROVED" && r;
    }, 10_000, "a aprovação");
    assert.equal(aprovado.auth.user.id, "usr-demo");
    assert.equal((await poll(outra)).json.status, "PENDING");

    const token = aprovado.auth.accessToken;
    const [t] = await ate(async () => {
      const r = await fetch(s.origem + "/v1/history", { headers: { Authorization: "Bearer " + token } });
      const { transfers } = await r.json();
      return transfers.length && transfers;
    }, 10_000, "o pacote do histórico");
    const pacote = Buffer.from(await (await fetch(t.downloadUrl)).arrayBuffer());
    const doc = JSON.parse(gunzipSync(abrirHistorico(pacote, k)).toString("utf8"));
    assert.equal(doc.userId, "usr-demo");
    assert.ok(doc.messages.length >= 3);
    for (const m of doc.messages) {
      assert.ok(Number.isInteger(m.id) && m.id < 1001 && typeof m.key === "string" && m.content, JSON.stringify(m));
    }
    assert.deepEqual(celular.aprovados, [minha.pairingId]);
  } finally {
    await celular.parar();
  }
});
