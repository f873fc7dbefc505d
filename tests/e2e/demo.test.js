// The demo as a user meets it: the service in demo mode with its phone, which reads the pairing code from this
// desktop's screen. The window enters, the "Esperando o celular…" strip ends with the phone's older messages
// brought, and the demo conversations show them beside the seeded document.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { abrirApp } from "./lib/app.js";
import { raiz } from "./lib/ambiente.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";

let servico, app, celular, ditoPeloCelular = "";
before(async () => {
  // The service's own approval (without the key) comes far too late to count: only the phone can pair.
  servico = await iniciarServicoLocal(["--demo", "--aprovar-em", "600000"]);
  app = await abrirApp({ servico });
  celular = spawn(process.execPath, [path.join(raiz, "servico-local/celular.js"), "--origem", servico.origem], {
    env: { PATH: process.env.PATH, DISPLAY: app.ambiente.env.DISPLAY }, stdio: ["ignore", "ignore", "pipe"],
  });
  celular.stderr.on("data", (d) => (ditoPeloCelular += d));
});
after(async () => {
  celular?.kill("SIGTERM");
  await app?.fechar();
  await servico?.parar();
});

const js = (corpo, args = []) => app.executar(corpo, args);

test("the demo phone reads the code on screen; the strip ends with its history brought, the document shows", async () => {
  await ate(() => js("return !!document.querySelector('.principal');"), 60_000, "a entrada pelo celular (" + ditoPeloCelular + ")");
  const { pareamentos } = await servico.controle("GET", "estado");
  assert.deepEqual(pareamentos.map((p) => p.status), ["APPROVED"]);

  // The strip waits for the phone; the toast says what came, and the strip is gone.
  await ate(() => js("return document.querySelector('.faixa-historico .faixa-titulo')?.textContent === 'Esperando o celular…';"),
    10_000, "a faixa de espera");
  await ate(() => js("return [...document.querySelectorAll('.aviso-texto')].some((e) => e.textContent === '7 mensagens trazidas do celular');"),
    30_000, "o aviso das mensagens trazidas");
  assert.equal(await js("return !!document.querySelector('.faixa-historico');"), false);
  const transferencias = (await servico.controle("GET", "estado")).transferencias;
  assert.deepEqual(transferencias.map((t) => t.concluida), [true]);

  // Bruno's conversation: his older message from the phone above the seeded report, as a document tile.
  await js("[...document.querySelectorAll('.linha-da-lista')].find((e) => e.querySelector('.linha-titulo')?.textContent === 'Bruno Lima').click(); return true;");
  const doc = await ate(() => js(`const d = document.querySelector('.anexo-documento');
    return !!d && { ext: d.querySelector('.anexo-extensao').textContent, nome: d.querySelector('.anexo-doc-nome').textContent,
      tamanho: d.querySelector('.anexo-doc-tamanho').textContent };`), 15_000, "o documento na conversa");
  assert.deepEqual([doc.ext, doc.nome], ["PDF", "Relatório de novembro.pdf"], JSON.stringify(doc));
  assert.match(doc.tamanho, /^\d[\d,.]* KB$/);
  const textos = await ate(async () => {
    const t = await js("return [...document.querySelectorAll('.mensagens .linha .bolha-texto')].map((e) => e.textContent);");
    return t.some((x) => x.includes("revisar a apresentação")) && t;
  }, 15_000, "a mensagem antiga do Bruno");
  assert.ok(textos.findIndex((x) => x.includes("revisar a apresentação")) < textos.findIndex((x) => x.includes("Segue o relatório")), textos.join(" | "));
});
