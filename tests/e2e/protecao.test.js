// What the running program keeps from others: its web process runs sandboxed (namespaces of its own), neither
// process can be dumped or read by another, and the data folder is the user's alone, also when an earlier
// version left it open.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { abrirApp } from "./lib/app.js";

let app, casa, dados;
before(async () => {
  // A data folder as an earlier version left it: open folders, readable files.
  casa = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-protecao-"));
  dados = path.join(casa, ".local/share/app.quorla.desktop");
  const antigo = path.join(dados, "arquivos", "aa-11");
  fs.mkdirSync(antigo, { recursive: true });
  fs.writeFileSync(path.join(antigo, "relatorio.pdf"), "pdf");
  fs.writeFileSync(path.join(dados, "preferencias.json"), "{}");
  fs.mkdirSync(path.join(dados, "midia", "u1"), { recursive: true });
  fs.writeFileSync(path.join(dados, "midia", "u1", "x.jpg"), "jpg");
  for (const p of [casa + "/.local", casa + "/.local/share", dados, path.join(dados, "arquivos"), antigo,
                   path.join(dados, "midia"), path.join(dados, "midia", "u1")]) fs.chmodSync(p, 0o755);
  for (const f of [path.join(antigo, "relatorio.pdf"), path.join(dados, "preferencias.json"),
                   path.join(dados, "midia", "u1", "x.jpg")]) fs.chmodSync(f, 0o644);
  app = await abrirApp({ casa });
});
after(async () => {
  await app?.fechar();
  fs.rmSync(casa, { recursive: true, force: true });
});

function processosDoDesktop(nome) {
  const marca = `HOME=${casa}`;
  return fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      return fs.readFileSync(`/proc/${d}/comm`, "utf8").trim() === nome &&
        fs.readFileSync(`/proc/${d}/environ`, "utf8").split("\0").includes(marca);
    } catch {
      return false;
    }
  });
}

const campo = (pid, nome) => fs.readFileSync(`/proc/${pid}/status`, "utf8").match(new RegExp(`^${nome}:\\s*(\\S+)`, "m"))?.[1];

test("the web process runs in namespaces of its own", () => {
  const [programa] = processosDoDesktop("quorla_desktop");
  const web = processosDoDesktop("WebKitWebProces");
  assert.ok(programa, "the program's process");
  assert.ok(web.length > 0, "a web process");
  for (const pid of web) {
    // (No user namespace of its own when the program runs as root, as these tests do.)
    for (const ns of ["mnt", "pid", "net"]) {
      assert.notEqual(fs.readlinkSync(`/proc/${pid}/ns/${ns}`), fs.readlinkSync(`/proc/${programa}/ns/${ns}`),
        `web process ${pid} shares the program's ${ns} namespace`);
    }
    // The filter WebKit's sandbox installs.
    assert.notEqual(campo(pid, "Seccomp"), "0", `web process ${pid} runs without a seccomp filter`);
  }
});

// Root, which runs these tests, reads every process whatever its dumpable flag; what shows from outside is the
// core limit that the same hardening step sets (the flag itself is checked in the unit test of that step).
test("neither the program nor its web process may leave a core file", () => {
  const pids = [...processosDoDesktop("quorla_desktop"), ...processosDoDesktop("WebKitWebProces")];
  assert.ok(pids.length >= 2, "the program and a web process");
  for (const pid of pids) {
    const limite = fs.readFileSync(`/proc/${pid}/limits`, "utf8").match(/^Max core file size\s+(\S+)\s+(\S+)/m);
    assert.deepEqual([limite?.[1], limite?.[2]], ["0", "0"], `process ${pid} may write a core file`);
  }
});

test("the data folder and everything in it are the user's alone, old files included", async () => {
  // Give the web view time to write its own storage, then walk everything.
  await app.executar("localStorage.setItem('k', 'v'); return 1;");
  const abertos = [];
  const andar = (p) => {
    const st = fs.lstatSync(p);
    if (st.isSymbolicLink()) return;
    const modo = st.mode & 0o777;
    if (st.isDirectory()) {
      if (modo !== 0o700) abertos.push(`${p} ${modo.toString(8)}`);
      for (const f of fs.readdirSync(p)) andar(path.join(p, f));
    } else if (modo !== 0o600) {
      abertos.push(`${p} ${modo.toString(8)}`);
    }
  };
  andar(dados);
  assert.deepEqual(abertos, []);
  assert.ok(fs.existsSync(path.join(dados, "webview")), "the web view's own folder");
  assert.equal(fs.readFileSync(path.join(dados, "arquivos", "aa-11", "relatorio.pdf"), "utf8"), "pdf");
});

// A name or text holding a right-to-left override cannot reorder what is drawn after it: with the page's own
// stylesheet, the text that follows keeps its order (its "X" stays left of its "Z").
test("outside text with a right-to-left override is drawn isolated", async () => {
  const r = await app.executar(`
    const resultado = {};
    for (const classe of arguments[0]) {
      const linha = document.createElement("div");
      linha.style.cssText = "position:fixed;left:0;top:0;white-space:nowrap;font-size:20px";
      const fora = document.createElement("span");
      fora.className = classe;
      fora.textContent = "\\u202Esaid alraC";
      const depois = document.createElement("span");
      depois.textContent = " 10:45 XYZ";
      linha.append(fora, depois);
      document.body.appendChild(linha);
      const x = (i) => { const g = document.createRange(); g.setStart(depois.firstChild, i); g.setEnd(depois.firstChild, i + 1); return g.getBoundingClientRect().left; };
      const t = depois.textContent;
      resultado[classe] = { X: x(t.indexOf("X")), Z: x(t.indexOf("Z")), bidi: getComputedStyle(fora).unicodeBidi };
      linha.remove();
    }
    return resultado;
  `, [["linha-titulo", "linha-previa", "bolha-nome", "resposta-nome", "anexo-doc-nome", "topo-titulo", "membro-nome", "cartao-titulo"]]);
  for (const [classe, m] of Object.entries(r)) {
    assert.equal(m.bidi, "plaintext", classe);
    assert.ok(m.X < m.Z, `${classe}: the text after the name is reversed (${JSON.stringify(m)})`);
  }
});

// The command bridge takes the message whole: bytes after the arguments (a NUL first) make the call fail, and a
// refusal is a short text that rejects the page's promise even when the bad token is huge or not UTF-8.
test("the command bridge rejects trailing bytes and answers short refusals", async () => {
  const r = await app.executarAssincrono(`
    const pronto = arguments[0];
    const q = window.webkit.messageHandlers.quorla;
    const tentar = (m) => q.postMessage(m).then((v) => ({ resolveu: v === undefined ? "undefined" : v }), (e) => ({ erro: e.message }));
    (async () => pronto({
      nulo: await tentar('selo\\n{"total":0}\\u0000{"total":1}'),
      grande: await tentar('selo\\n{"total":' + "9".repeat(1 << 20) + 'x}'),
      quebrado: await tentar('selo\\n{"total":"\\ud800"x}'),
      certo: await tentar('selo\\n{"total":0}'),
    }))();
  `, []);
  assert.match(r.nulo.erro ?? "", /nulo/, JSON.stringify(r.nulo));
  for (const caso of ["grande", "quebrado"]) {
    assert.equal(typeof r[caso].erro, "string", `${caso}: ${JSON.stringify(r[caso]).slice(0, 200)}`);
    assert.ok(r[caso].erro.length < 400, `${caso}: ${r[caso].erro.length} characters`);
  }
  assert.ok("resolveu" in r.certo, JSON.stringify(r.certo));
});
