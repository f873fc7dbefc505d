// The outbox in the real application against the local service: a picked image is copied into the media cache
// natively, measured through the asset protocol, uploaded natively to the pre-signed URL, sent, and the
// acknowledged server copy replaces the pending one in the native store, its file moved under the server's id.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { abrirApp } from "./lib/app.js";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { iniciarServicoLocal } from "./lib/servico_local.js";
import { modulosDaPagina } from "./lib/pagina.js";
import { ate } from "./lib/esperar.js";
import { png } from "./lib/imagens.js";

let ambiente, app, servico, modulos, pasta;
before(async () => {
  servico = await iniciarServicoLocal();
  [ambiente, modulos] = await Promise.all([iniciarAmbiente(), modulosDaPagina(servico.origem)]);
  pasta = fs.mkdtempSync(path.join(ambiente.casa ?? "/tmp", "escolhidos-"));
  // The image counts as picked in the open dialog; any other path the page names is not read.
  app = await abrirApp({ ambiente, args: ["--escolhido=" + path.join(pasta, "foto.png")] });
  await app.executar(modulos + "\nreturn true;");
});
after(async () => {
  await app?.fechar();
  await ambiente?.parar();
  await servico?.parar();
});

const naPagina = (corpo, args = []) =>
  app.executarAssincrono(
    `const pronto = arguments[arguments.length - 1];
     const q = window.quorlaTeste;
     (async (...args) => { ${corpo} })(...Array.from(arguments).slice(0, -1)).then(
       (v) => pronto({ ok: v === undefined ? null : v }),
       (e) => pronto({ falha: String(e && e.message !== undefined ? e.message : e) }));`,
    args,
  );
const comando = async (nome, args) => {
  const r = await app.chamar(nome, args);
  if ("erro" in r) throw new Error(`${nome}: ${r.erro}`);
  return r.ok;
};

test("a picked image and a text go through the outbox: native copy, measure, upload, send, reconcile and adopt", async () => {
  const auth = await servico.controle("POST", "sessoes", { deviceId: "e2e" });
  await comando("banco_abrir", { usuario: "usr-demo" });
  assert.deepEqual(await naPagina(`
    q.definirIdDoAparelho("e2e");
    await q.gravarSessao(args[0]);
    q.estadoGeral.set({ eu: { id: "usr-demo", name: "Você Demo", avatarUrl: null } });
  `, [auth]), { ok: null });
  const imagem = path.join(pasta, "foto.png");
  fs.writeFileSync(imagem, png(3, 2));
  const outra = path.join(pasta, "outra.png");
  fs.writeFileSync(outra, png(2, 2));
  await servico.controle("DELETE", "pedidos");

  const r = await naPagina(`
    const r = await q.saida.prepararArquivos([args[0], args[1], args[2]]);
    await q.saida.enviarAnexos("cnv-ana", "IMAGE", r.arquivos, " a foto ");
    await q.saida.enviarTexto("cnv-ana", "e um texto");
    return r;
  `, [imagem, path.join(pasta, "nao-existe.pdf"), outra]);
  assert.ok(r.ok, JSON.stringify(r));
  // A file that exists but was never chosen is not read, as one that does not exist.
  assert.deepEqual(r.ok.recusados, ['Não deu para ler "nao-existe.pdf".', 'Não deu para ler "outra.png".']);
  const [arquivo] = r.ok.arquivos;
  assert.deepEqual(
    { nome: arquivo.nome, type: arquivo.type, mime: arquivo.mime, tamanho: arquivo.tamanho, width: arquivo.width, height: arquivo.height },
    { nome: "foto.png", type: "IMAGE", mime: "image/png", tamanho: fs.statSync(imagem).size, width: 3, height: 2 },
  );

  const enviadas = await ate(async () => {
    const lista = await comando("mensagens", { conversa: "cnv-ana", antesDe: null, limite: 100 });
    const minhas = lista.filter((m) => m.content === "a foto" || m.content === "e um texto");
    return minhas.length === 2 && minhas.every((m) => m.id != null && m.localStatus == null) && minhas;
  }, 20_000, "as duas mensagens enviadas");
  const foto = enviadas.find((m) => m.type === "IMAGE");
  assert.equal(foto.attachments.length, 1);
  const idDoServidor = foto.attachments[0].id;

  const pedidos = await servico.pedidos();
  const caminhos = pedidos.map((p) => `${p.metodo} ${p.caminho.replace(/upl-[^/]+/, "ID")}`);
  assert.deepEqual(caminhos.filter((c) => !c.startsWith("GET")), [
    "POST /v1/media/presign", "PUT /envio/ID", "POST /v1/media/complete",
    "POST /v1/conversations/cnv-ana/messages", "POST /v1/conversations/cnv-ana/messages",
  ]);
  const envio = pedidos.find((p) => p.metodo === "POST" && p.caminho.endsWith("/messages"));
  assert.deepEqual(envio.corpo.attachmentIds, [idDoServidor]);
  assert.deepEqual(pedidos.find((p) => p.caminho === "/v1/media/complete").corpo.width, 3);

  // The pending copies are gone and the file now lives under the server's id.
  assert.deepEqual(await comando("pendentes", {}), []);
  const locais = await comando("midia_locais", {
    pedidos: [
      { id: idDoServidor, url: null, thumbnailUrl: null, mimeType: "image/png" },
      { id: arquivo.localId, url: null, thumbnailUrl: null, mimeType: "image/png" },
    ],
  });
  assert.ok(locais[idDoServidor].arquivo, "the adopted file");
  assert.equal(locais[arquivo.localId].arquivo, null);
  assert.deepEqual(fs.readFileSync(locais[idDoServidor].arquivo), fs.readFileSync(imagem));
});
