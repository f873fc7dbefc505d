// Pairing in the real application against the local service: the login screen's QR code is approved by the
// phone (the control API), the page enters, the conversations and a new message reach the native store, the
// phone's history package is imported with the key from the QR code, and a revocation erases the account.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { aprovarPareamentoDoApp } from "./lib/servico_da_pagina.js";
import { servicoEApp } from "./lib/servico_e_app.js";
import { ate } from "./lib/esperar.js";

const { servico, app } = servicoEApp();

const naTela = (seletor) => app.executar(`return !!document.querySelector(${JSON.stringify(seletor)});`);
const comando = async (nome, args) => {
  const r = await app.chamar(nome, args);
  if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
  return r.ok;
};
const mensagensDe = (conversa) => comando("mensagens", { conversa, antesDe: null, limite: 500 });

test("an approved QR code signs in; conversations, a new message and the phone's history reach the store; a revocation erases it", async () => {
  // The login screen shows a code made by the service.
  // The phone approves this application's code (other tests' instances may pair against the same port); the
  // page stores the session and the history key, and enters.
  await ate(() => naTela(".entrar-imagem"), 30_000, "o QR Code na tela");
  const pareamento = await aprovarPareamentoDoApp(servico, app);
  assert.equal(pareamento.device.platform, "desktop");
  await ate(async () => !(await naTela(".entrar")), 20_000, "a saída da tela de entrada");
  const sessao = JSON.parse(await comando("cofre_ler", { nome: "sessao" }));
  assert.equal(sessao.userId, "usr-demo");
  const chave = await comando("cofre_ler", { nome: "historico.usr-demo" });
  assert.match(chave, /^[A-Za-z0-9_-]{43}$/);

  // The first synchronisation fills the native store.
  const conversas = await ate(async () => {
    const lista = await comando("conversas", {});
    return lista.length === 5 ? lista : null;
  }, 20_000, "as conversas no banco");
  assert.deepEqual(conversas.map((c) => c.id).sort(), ["cnv-ana", "cnv-bruno", "cnv-familia", "cnv-novidades", "cnv-padaria"]);
  assert.match(JSON.parse(await comando("estado_ler", { chave: "eu" })).id, /^usr-demo$/);

  // A message from another user arrives over the channel.
  const m = await servico.controle("POST", "mensagens", { conversationId: "cnv-ana", senderId: "usr-ana", content: "Oi do e2e" });
  await ate(async () => (await mensagensDe("cnv-ana")).some((x) => x.id === m.id && x.content === "Oi do e2e"),
    15_000, "a mensagem nova no banco");

  // The phone uploads its history, sealed with the key that the QR code carried.
  const antes = (await mensagensDe("cnv-bruno")).length;
  await servico.controle("POST", "historico", { usuario: "usr-demo", chave });
  await ate(async () => (await mensagensDe("cnv-bruno")).length > antes, 20_000, "o histórico importado");
  await ate(async () => (await servico.controle("GET", "estado")).transferencias.every((t) => t.concluida),
    10_000, "a transferência concluída");

  // The phone disconnects this computer: the login screen returns with its notice, the store is gone.
  await servico.controle("POST", "sessoes/revogar", { sessionId: sessao.sessionId });
  await ate(() => naTela(".entrar-aviso"), 15_000, "o aviso de saída");
  const aviso = await app.executar("return document.querySelector('.entrar-aviso').textContent;");
  // The channel's revocation event or a REST call refused as revoked, whichever the page meets first.
  assert.ok(
    ["Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.",
      "Este computador foi desconectado pelo celular."].includes(aviso),
    aviso,
  );
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "sessao" }), { ok: null });
  assert.deepEqual(await app.chamar("cofre_ler", { nome: "historico.usr-demo" }), { ok: null });
  assert.equal((await app.chamar("conversas", {})).erro, "Banco local ainda não foi aberto");
  const arquivos = fs.readdirSync(app.ambiente.pastaDeDados);
  assert.ok(!arquivos.some((f) => f.startsWith("chat-")), arquivos.join(", "));
  assert.ok(!fs.existsSync(path.join(app.ambiente.pastaDeDados, "midia", "chat-usr-demo")));
});
