// The program's processes. Drawing without a GPU (the test desktop has none and asks for software GL): the
// program's own process loads no GL driver, and its web process still draws the page. The web process carries
// the program's extension (which spaces its allocator's passes).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { abrirApp } from "./lib/app.js";

let app;
before(async () => {
  app = await abrirApp();
});
after(async () => {
  await app?.fechar();
});

// The processes named `nome` started in this test's desktop (its home folder is in their environment).
function processosDoDesktop(nome) {
  const casa = `HOME=${app.ambiente.casa}`;
  return fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      return fs.readFileSync(`/proc/${d}/comm`, "utf8").trim() === nome &&
        fs.readFileSync(`/proc/${d}/environ`, "utf8").split("\0").includes(casa);
    } catch {
      return false; // gone meanwhile
    }
  });
}

const GL = /\/(libGLX_mesa|libEGL_mesa|libLLVM[^/]*|[a-z0-9_]+_dri)\.so/;

test("the program's process loads no GL driver, and the web process draws the page", async () => {
  const [programa] = processosDoDesktop("quorla_desktop");
  assert.ok(programa, "the program's process");
  const carregado = fs.readFileSync(`/proc/${programa}/maps`, "utf8").match(GL);
  assert.equal(carregado?.[0] ?? null, null, "a GL driver in the program's process");

  // The page is drawn: its picture has the page's own colours, not one flat fill.
  const r = await (await fetch(app.sessao.url("/screenshot"))).json();
  const png = Buffer.from(r.value, "base64");
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  assert.ok(png.length > 20_000, `a picture of ${png.length} bytes is too plain for the page`);
});

test("the web process loads the program's extension", () => {
  const web = processosDoDesktop("WebKitWebProces"); // the kernel keeps 15 characters of a name
  assert.ok(web.length > 0, "a web process");
  const comExtensao = web.filter((p) => fs.readFileSync(`/proc/${p}/maps`, "utf8").includes("/extensoes/libquorla_web.so"));
  assert.equal(comExtensao.length, web.length, "a web process without the extension");
});
