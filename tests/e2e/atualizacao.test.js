// Self-update in the real program: the test build takes its update endpoint and key from the command line, here
// the local service and a key made for the test. A copy of the build tree is the install, so that the build
// itself is never replaced. A signed bundle is installed (the executable and the web process's extension) and
// the program restarts into it; a bundle whose bytes are not the signed ones, or an older one validly signed
// and announced as newer, changes nothing; an install the program cannot write is told to update through the
// system's package manager and nothing is downloaded.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { abrirApp } from "./lib/app.js";
import { executavel, iniciarAmbiente } from "./lib/ambiente.js";
import { ate } from "./lib/esperar.js";

const VERSAO_ATUAL = JSON.parse(fs.readFileSync(new URL("../../config/quorla.json", import.meta.url))).versao;

// A minisign key pair as the maker's release tooling makes one, and its signatures of a file (the prehashed
// "ED" form) with a trusted comment.
function chaveDeTeste() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const id = randomBytes(8);
  const publica = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const textoDaChave = `untrusted comment: minisign public key ${Buffer.from(id).reverse().toString("hex").toUpperCase()}\n` +
    Buffer.concat([Buffer.from("Ed"), id, publica]).toString("base64") + "\n";
  return {
    configurada: Buffer.from(textoDaChave).toString("base64"),
    assinar(dados, comentario) {
      const resumo = createHash("blake2b512").update(dados).digest();
      const assinatura = sign(null, resumo, privateKey);
      const global = sign(null, Buffer.concat([assinatura, Buffer.from(comentario)]), privateKey);
      return "untrusted comment: signature from minisign secret key\n" +
        Buffer.concat([Buffer.from("ED"), id, assinatura]).toString("base64") + "\n" +
        `trusted comment: ${comentario}\n` + global.toString("base64") + "\n";
    },
  };
}

// A bundle: a gzip tar of the given top-level files.
function pacote(arquivos) {
  const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-pacote-"));
  try {
    for (const [nome, conteudo] of Object.entries(arquivos)) fs.writeFileSync(path.join(pasta, nome), conteudo, { mode: 0o755 });
    return execFileSync("tar", ["-czf", "-", "-C", pasta, ...Object.keys(arquivos)], { maxBuffer: 1 << 30 });
  } finally {
    fs.rmSync(pasta, { recursive: true, force: true });
  }
}

// An install laid out as the build tree is: the executable and "extensoes" beside it.
function instalarCopia() {
  const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-instalado-"));
  const exe = path.join(pasta, "quorla_desktop");
  fs.copyFileSync(executavel, exe);
  fs.chmodSync(exe, 0o755);
  fs.mkdirSync(path.join(pasta, "extensoes"));
  const extensao = path.join(pasta, "extensoes/libquorla_web.so");
  fs.copyFileSync(path.join(path.dirname(executavel), "extensoes/libquorla_web.so"), extensao);
  return { pasta, exe, extensao, remover: () => fs.rmSync(pasta, { recursive: true, force: true }) };
}

// Puts an update on offer at the local service: `versao` announced, `comentario` signed over `assinado`
// (the bundle's own bytes unless given) with `chave`.
async function oferecer(servico, { versao, bytes, chave, comentario, assinado = bytes }) {
  const url = `${servico.origem}/atualizacoes/pacote`;
  const signature = Buffer.from(chave.assinar(assinado, comentario)).toString("base64");
  await servico.controle("POST", "atualizacao", {
    manifesto: { version: versao, notes: "", pub_date: "2026-12-17T00:00:00Z", platforms: { "linux-x86_64": { url, signature } } },
    pacote: bytes.toString("base64"),
  });
}

const argumentosDaAtualizacao = (servico, chave) => [
  `--atualizacoes=${servico.origem}/atualizacoes/latest.json`,
  `--chave-das-atualizacoes=${chave.configurada}`,
];

// A shell function of the page's, as the page calls it: {ok} or {erro}.
const CHAMAR_SHELL = `
  const [plugin, op, pronto] = arguments;
  window.webkit.messageHandlers.quorla_shell.postMessage(JSON.stringify({ plugin, op, args: {} }))
    .then((ok) => pronto({ ok: ok ?? null }), (e) => pronto({ erro: e && e.message !== undefined ? e.message : String(e) }));
`;
const chamarShell = (app, plugin, op) => app.executarAssincrono(CHAMAR_SHELL, [plugin, op]);
const textosDosAvisos = (app) => app.executar("return [...document.querySelectorAll('.aviso')].map((a) => a.textContent)");
const baixados = async (servico) => (await servico.pedidos()).filter((p) => p.caminho === "/atualizacoes/pacote");

test("a signed bundle replaces the executable and the extension, and the program restarts into it", async () => {
  const chave = chaveDeTeste();
  const instalado = instalarCopia();
  const ambiente = await iniciarAmbiente();
  let app;
  try {
    // The new program records the arguments it was started with, beside itself.
    const novo = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/reiniciado\"\n";
    const bytes = pacote({ quorla_desktop: novo, "libquorla_web.so": "extensão da 9.0.0" });
    await oferecer(ambiente.servico, { versao: "9.0.0", bytes, chave, comentario: "timestamp:1765929600 file:quorla version:9.0.0" });
    const argumentos = argumentosDaAtualizacao(ambiente.servico, chave);
    app = await abrirApp({ ambiente, binario: instalado.exe, args: argumentos });

    // The automatic check, 8 s after the page starts, offers it; "Atualizar" downloads, installs and restarts.
    await ate(async () => (await textosDosAvisos(app)).some((t) => t.includes("Quorla 9.0.0 está disponível.")), 30000, "a oferta da 9.0.0");
    assert.ok(await app.executar(`
      const b = [...document.querySelectorAll(".aviso-acao")].find((b) => b.textContent === "Atualizar");
      b?.click();
      return !!b;`));
    const marca = path.join(instalado.pasta, "reiniciado");
    await ate(() => fs.existsSync(marca) && fs.readFileSync(marca, "utf8").includes("--automacao"), 30000, "o reinício no programa novo");

    assert.equal(fs.readFileSync(instalado.exe, "utf8"), novo);
    assert.equal(fs.statSync(instalado.exe).mode & 0o777, 0o755);
    assert.equal(fs.readFileSync(instalado.extensao, "utf8"), "extensão da 9.0.0");
    // Restarted with the same arguments; nothing of the update is left beside the files.
    const recebidos = fs.readFileSync(marca, "utf8").trim().split("\n");
    for (const a of argumentos) assert.ok(recebidos.includes(a), a);
    assert.deepEqual(fs.readdirSync(instalado.pasta).sort(), ["extensoes", "quorla_desktop", "reiniciado"]);
    assert.deepEqual(fs.readdirSync(path.join(instalado.pasta, "extensoes")), ["libquorla_web.so"]);
  } finally {
    // The program the driver started is gone: its session cannot be closed cleanly.
    await app?.sessao.fechar().catch(() => {});
    await ambiente.parar();
    instalado.remover();
  }
});

test("bytes other than the signed ones, another key and an older signed version install nothing", async () => {
  const chave = chaveDeTeste();
  const instalado = instalarCopia();
  const antes = { exe: fs.readFileSync(instalado.exe), extensao: fs.readFileSync(instalado.extensao) };
  const ambiente = await iniciarAmbiente();
  const app = await abrirApp({ ambiente, binario: instalado.exe, args: argumentosDaAtualizacao(ambiente.servico, chave) });
  try {
    const bytes = pacote({ quorla_desktop: "#!/bin/sh\nexit 0\n", "libquorla_web.so": "x" });
    const casos = [
      {
        nome: "a bundle whose bytes are not the signed ones",
        oferta: { versao: "9.0.0", bytes, chave, comentario: "version:9.0.0", assinado: pacote({ quorla_desktop: "outro" }) },
        verificar: null,
        instalar: "a assinatura da atualização não confere",
        baixa: true,
      },
      {
        nome: "a bundle signed with another key",
        oferta: { versao: "9.0.0", bytes, chave: chaveDeTeste(), comentario: "version:9.0.0" },
        verificar: "a atualização foi assinada com outra chave",
        instalar: "nenhuma atualização encontrada",
        baixa: false,
      },
      {
        nome: "an older bundle, validly signed, announced as newer",
        oferta: { versao: "9.0.0", bytes, chave, comentario: "timestamp:1 file:quorla version:0.2.0" },
        verificar: `a atualização assinada (0.2.0) não é mais nova que esta versão (${VERSAO_ATUAL})`,
        instalar: "nenhuma atualização encontrada",
        baixa: false,
      },
      {
        nome: "the running version signed, announced as newer",
        oferta: { versao: "9.0.0", bytes, chave, comentario: `version:${VERSAO_ATUAL}` },
        verificar: `a atualização assinada (${VERSAO_ATUAL}) não é mais nova que esta versão (${VERSAO_ATUAL})`,
        instalar: "nenhuma atualização encontrada",
        baixa: false,
      },
    ];
    for (const c of casos) {
      await ambiente.servico.controle("DELETE", "pedidos");
      await oferecer(ambiente.servico, c.oferta);
      const verificado = await chamarShell(app, "atualizador", "verificar");
      if (c.verificar) assert.deepEqual(verificado, { erro: c.verificar }, c.nome);
      else assert.equal(verificado.ok?.versao, "9.0.0", c.nome);
      assert.deepEqual(await chamarShell(app, "atualizador", "baixar_e_instalar"), { erro: c.instalar }, c.nome);
      assert.equal((await baixados(ambiente.servico)).length > 0, c.baixa, c.nome);
      assert.deepEqual(fs.readFileSync(instalado.exe), antes.exe, c.nome);
      assert.deepEqual(fs.readFileSync(instalado.extensao), antes.extensao, c.nome);
      assert.deepEqual(fs.readdirSync(instalado.pasta).sort(), ["extensoes", "quorla_desktop"], c.nome);
    }
  } finally {
    await app.fechar();
    await ambiente.parar();
    instalado.remover();
  }
});

// A read-only install, as root sees /usr of a package it may not write: the copy is mounted read-only in a
// mount namespace of the program's own.
const semNamespaces = (() => {
  try {
    execFileSync("unshare", ["--mount", "true"], { stdio: "ignore" });
    return false;
  } catch {
    return "no mount namespace here";
  }
})();

test("an install the program cannot write is told to update through the package manager; nothing is downloaded", { skip: semNamespaces }, async () => {
  const chave = chaveDeTeste();
  const instalado = instalarCopia();
  const lancador = path.join(os.tmpdir(), `quorla-somente-leitura-${process.pid}.sh`);
  fs.writeFileSync(lancador, `#!/bin/sh
exec unshare --mount --propagation private /bin/sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$0/quorla_desktop" "$@"' "${instalado.pasta}" "$@"
`, { mode: 0o755 });
  const ambiente = await iniciarAmbiente();
  let app;
  try {
    const bytes = pacote({ quorla_desktop: "#!/bin/sh\nexit 0\n", "libquorla_web.so": "x" });
    await oferecer(ambiente.servico, { versao: "9.0.0", bytes, chave, comentario: "version:9.0.0" });
    app = await abrirApp({ ambiente, binario: lancador, args: argumentosDaAtualizacao(ambiente.servico, chave) });
    const texto = "Quorla 9.0.0 está disponível. Atualize pelo gerenciador de pacotes do sistema.";
    await ate(async () => (await textosDosAvisos(app)).some((t) => t.includes(texto)), 30000, "a oferta pelo gerenciador");
    assert.equal(await app.executar("return document.querySelectorAll('.aviso-acao').length"), 0);
    assert.equal((await chamarShell(app, "atualizador", "verificar")).ok?.peloGerenciador, true);
    assert.deepEqual(await chamarShell(app, "atualizador", "baixar_e_instalar"),
      { erro: "esta instalação é atualizada pelo gerenciador de pacotes do sistema" });
    assert.deepEqual(await baixados(ambiente.servico), []);
  } finally {
    await app?.fechar();
    await ambiente.parar();
    instalado.remover();
    fs.rmSync(lancador, { force: true });
  }
});

test("without the test option the test build asks no update server at all", async () => {
  const app = await abrirApp();
  try {
    assert.deepEqual(await chamarShell(app, "atualizador", "verificar"), { erro: "nenhum endereço de atualização configurado" });
  } finally {
    await app.fechar();
  }
});
