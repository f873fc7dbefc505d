// `cmake --install` puts the program in a desktop's application menu: the executable and the extension of its
// web process, a desktop entry that the freedesktop validator accepts and whose StartupWMClass is the running
// window's WM_CLASS, and the icons.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { executavel, iniciarAmbiente } from "./lib/ambiente.js";
import { esperarQue, iniciarDireto, janelasVisiveis, propriedadeX } from "./lib/janelas.js";

const construcao = path.dirname(executavel);

test("the installed desktop entry, icons and executable", { skip: !fs.existsSync(path.join(construcao, "CMakeCache.txt")) }, async () => {
  const prefixo = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-instalado-"));
  const ambiente = await iniciarAmbiente({ webdriver: false });
  const app = iniciarDireto(ambiente);
  try {
    execFileSync("cmake", ["--install", construcao, "--prefix", prefixo], { encoding: "utf8" });
    const instalados = execFileSync("find", [".", "-type", "f"], { cwd: prefixo, encoding: "utf8" }).split("\n").filter(Boolean).sort();
    assert.deepEqual(instalados, [
      "./bin/quorla_desktop",
      "./lib/quorla/extensoes/libquorla_web.so", // where the executable looks for it: ../lib/quorla/extensoes
      "./share/applications/app.quorla.desktop.desktop",
      "./share/icons/hicolor/128x128/apps/app.quorla.desktop.png",
      "./share/icons/hicolor/256x256/apps/app.quorla.desktop.png",
      "./share/icons/hicolor/32x32/apps/app.quorla.desktop.png",
    ]);
    const entrada = path.join(prefixo, "share/applications/app.quorla.desktop.desktop");
    execFileSync("desktop-file-validate", [entrada]); // throws on any error it reports
    const campos = Object.fromEntries(fs.readFileSync(entrada, "utf8").split("\n").filter((l) => l.includes("=")).map((l) => l.split(/=(.*)/s).slice(0, 2)));
    assert.equal(campos.Exec, "quorla_desktop");
    assert.equal(campos.Icon, "app.quorla.desktop");
    assert.match(campos.Categories, /InstantMessaging/);

    const janela = await esperarQue(() => janelasVisiveis(ambiente)[0], 20000, "janela visível");
    const classe = propriedadeX(ambiente, janela, "WM_CLASS").match(/= "([^"]*)", "([^"]*)"/);
    assert.ok(classe, "WM_CLASS");
    assert.equal(campos.StartupWMClass, classe[2]);
  } finally {
    app.parar();
    await ambiente.parar();
    fs.rmSync(prefixo, { recursive: true, force: true });
  }
});
