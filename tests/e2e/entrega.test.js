// Every message arrives and every message leaves, in the real application against the local service: a catch-up
// pass that fails once is tried again by itself; a view-once photo and the text typed after it both go out, in
// order, the sender's file kept until the acknowledgement; an outbox entry that can never be sent ends as failed
// without holding back the messages behind it; a sign-out forced by a refused refresh says how many unsent
// messages it erased. Each test prints how long the program took to converge after the fault ended.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { abrirApp } from "./lib/app.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { ate } from "./lib/esperar.js";
import { naJanela } from "./lib/na_janela.js";

let servico, app;
before(async () => {
  servico = await iniciarServicoLocal();
  app = await abrirApp({ servico });
  await entrar();
});
after(async () => {
  await app?.fechar();
  await servico?.parar();
});

const {
  js, comando, esperar, regra, soltarRegras, entrar, sossegar, linhaDe, abrirConversa, mandarFoto, escrever, noServico,
  chavesPendentes, pendentesDesde, guardadas, arquivoLocal,
} = naJanela(() => ({ app, servico }));

test("a catch-up pass that fails once is tried again: the message missed while the channel was down is stored and shown", async (t) => {
  await sossegar();
  const { ultimas } = await servico.controle("POST", "acumulo", { conversas: 1, mensagens: 1 });
  await regra({ acao: "falhar", caminho: "/v1/sync", metodo: "GET", status: 500, code: "INTERNAL" });
  await servico.controle("DELETE", "pedidos");
  await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });

  // The reconnect's catch-up meets the 500; from then on the service is healthy and sends no event.
  await ate(async () => (await servico.pedidos()).some((p) => p.caminho === "/v1/sync" && p.status === 500), 30_000, "o sync que falhou");
  const fimDaFalha = Date.now();
  await ate(async () => (await linhaDe("Contato 0"))?.previa === "Mensagem 0 da fila", 15_000, "a mensagem perdida na lista");
  t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois da falha`);

  const doAcumulo = await guardadas("cnv-acumulo-0");
  assert.deepEqual(doAcumulo.map((m) => [m.id, m.content]), [[ultimas["cnv-acumulo-0"], "Mensagem 0 da fila"]]);
  assert.equal((await linhaDe("Contato 0")).contador, "1");
});

test("a view-once photo and the text after it both go out, in order; the sender's file stays until the acknowledgement", async (t) => {
  await abrirConversa("Ana Souza");
  await sossegar();
  const antes = await chavesPendentes();
  await regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
  await mandarFoto("uma-vez.png", { umaVez: true });
  await escrever("Depois da foto única");

  // While the upload waits, the conversation draws the pending photo and looks up its local copies.
  const [foto, texto] = await ate(async () => {
    const p = await pendentesDesde(antes);
    return p.length === 2 && p;
  }, 10_000, "as duas mensagens pendentes");
  assert.deepEqual([foto.type, foto.viewOnce, texto.content], ["IMAGE", true, "Depois da foto única"]);
  const localId = foto.envio.arquivos[0].localId;
  await ate(() => js("return document.querySelectorAll('.mensagens .linha.minha').length > 0;"), 10_000, "a bolha pendente");
  await esperar(1000);
  const guardadoNaEspera = await arquivoLocal(localId);

  await soltarRegras();
  const fimDaFalha = Date.now();
  await ate(async () => (await pendentesDesde(antes)).length === 0, 20_000, "as duas enviadas");
  t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois de soltar o envio`);
  assert.ok(guardadoNaEspera, "the pending view-once file was kept in the cache until it was sent");

  const minhas = (await noServico("cnv-ana")).filter((m) => m.clientMessageId === foto.clientMessageId || m.clientMessageId === texto.clientMessageId);
  assert.deepEqual(minhas.map((m) => [m.clientMessageId, m.type, m.viewOnce === true]), [
    [foto.clientMessageId, "IMAGE", true],
    [texto.clientMessageId, "TEXT", false],
  ]);
  // Acknowledged: the sender keeps no copy of a view-once medium.
  assert.equal(await arquivoLocal(localId), null);
});

// An entry that can never be sent: its file gone from the cache, or its upload refused by the service.
const impossiveis = [
  {
    caso: "its file gone from the cache",
    async antes() {
      await regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
    },
    async depois(foto) {
      await comando("midia_apagar", { ids: [foto.envio.arquivos[0].localId] });
      await soltarRegras();
    },
  },
  {
    caso: "its upload refused",
    async antes() {
      // Refused after a while: the text is typed and queued behind the photo while its upload is still out.
      await regra({ acao: "falhar", caminho: "/envio/*", metodo: "PUT", status: 413, vezes: null, ms: 2000 });
    },
    async depois() {},
  },
];

for (const { caso, antes, depois } of impossiveis) {
  test(`an outbox entry that can never be sent (${caso}) ends as failed and does not hold the text behind it`, async (t) => {
    await abrirConversa("Ana Souza");
    await sossegar();
    const jaPendentes = await chavesPendentes();
    await antes();
    await mandarFoto("sem-volta.png");
    const atras = `Atrás da foto: ${caso}`;
    await escrever(atras);
    const [foto] = await ate(async () => {
      const p = await pendentesDesde(jaPendentes);
      return p.length === 2 && p;
    }, 10_000, "as duas mensagens pendentes");
    await depois(foto);
    const fimDaFalha = Date.now();

    const falha = await ate(
      () => js("return document.querySelector('.mensagens .linha.minha .falha-acoes')?.textContent ?? false;"),
      20_000,
      "a foto marcada como não enviada",
    );
    assert.equal(falha, "Não foi enviada.Tentar de novoDescartar");
    const enviada = await ate(async () => (await guardadas("cnv-ana")).find((m) => m.content === atras && m.id != null), 20_000, "o texto enviado");
    t.diagnostic(`convergiu ${Date.now() - fimDaFalha} ms depois da falha`);
    assert.equal((await noServico("cnv-ana")).filter((m) => m.clientMessageId === enviada.clientMessageId).length, 1);
    assert.deepEqual((await pendentesDesde(jaPendentes)).map((m) => [m.clientMessageId, m.localStatus]), [[foto.clientMessageId, "FAILED"]]);

    // "Descartar" takes it away, with its file.
    await soltarRegras();
    await js("[...document.querySelectorAll('.mensagens .linha.minha .falha-acoes button:last-child')].pop().click(); return true;");
    await ate(async () => (await pendentesDesde(jaPendentes)).length === 0, 10_000, "a foto descartada");
    await ate(async () => !(await js("return !!document.querySelector('.falha-acoes');")), 10_000, "a faixa de falha fora da tela");
  });
}

// A session the service forgets while texts wait: the channel is refused and sends get no answer, then a
// handshake refused for the token meets a refresh refused too, and the computer signs out.
for (const [n, aviso] of [
  [1, "Sua sessão terminou. Entre de novo. 1 mensagem não enviada foi descartada."],
  [2, "Sua sessão terminou. Entre de novo. 2 mensagens não enviadas foram descartadas."],
]) {
  test(`a refused refresh with ${n} unsent text(s) says so on the login screen`, async () => {
    if (!(await js("return !!document.querySelector('.principal');"))) await entrar();
    await abrirConversa("Ana Souza");
    await sossegar();
    const jaPendentes = await chavesPendentes();
    await servico.controle("POST", "canal/recusar", { mensagem: "FORA_DO_AR", vezes: 1000 });
    await regra({ acao: "segurar", caminho: "/v1/conversations/cnv-ana/messages", metodo: "POST", vezes: null });
    await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });
    await ate(async () => (await servico.controle("GET", "estado")).conectados === 0, 10_000, "o canal caído");
    for (let i = 1; i <= n; i++) await escrever(`Não vai sair ${i}`);
    try {
      await ate(async () => (await pendentesDesde(jaPendentes)).length === n, 10_000, "os textos pendentes");
      await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 401, code: "UNAUTHENTICATED", vezes: null });
      await servico.controle("POST", "config", { recusasDoCanal: [{ mensagem: "UNAUTHENTICATED", vezes: 1 }] });
      const texto = await ate(() => js("return document.querySelector('.entrar-aviso span')?.textContent ?? false;"), 30_000, "o aviso na tela de entrada");
      assert.equal(texto, aviso);
    } finally {
      // The held sends are let go only once this program is closed; the next test signs in afresh.
      await app.fechar().catch(() => {});
      await servico.controle("POST", "config", { recusasDoCanal: [] });
      await soltarRegras();
      app = await abrirApp({ servico });
    }
  });
}
