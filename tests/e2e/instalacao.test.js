// `cmake --install` puts the program in a desktop's application menu: the executable and the extension of its
// web process, a desktop entry that the freedesktop validator accepts, whose Exec is the installed executable
// and whose StartupWMClass is the running window's WM_CLASS, the icons and the AppStream metainfo. The Debian
// package holds the same under /usr, with its dependencies, and passes lintian and appstreamcli.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { executavel, iniciarAmbiente } from "./lib/ambiente.js";
import { esperarQue, iniciarDireto, janelasVisiveis, propriedadeX } from "./lib/janelas.js";

const construcao = path.dirname(executavel);

// What an install holds below its prefix.
const ARQUIVOS_INSTALADOS = [
  "bin/quorla_desktop",
  "lib/quorla/extensoes/libquorla_web.so", // where the executable looks for it: ../lib/quorla/extensoes
  "share/applications/app.quorla.desktop.desktop",
  "share/doc/quorla/changelog.gz",
  "share/doc/quorla/copyright",
  "share/icons/hicolor/128x128/apps/app.quorla.desktop.png",
  "share/icons/hicolor/256x256/apps/app.quorla.desktop.png",
  "share/icons/hicolor/32x32/apps/app.quorla.desktop.png",
  "share/icons/hicolor/48x48/apps/app.quorla.desktop.png",
  "share/icons/hicolor/scalable/apps/app.quorla.desktop.svg",
  "share/metainfo/app.quorla.desktop.metainfo.xml",
];

test("the installed desktop entry, icons and executable", { skip: !fs.existsSync(path.join(construcao, "CMakeCache.txt")) }, async () => {
  const prefixo = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-instalado-"));
  const ambiente = await iniciarAmbiente({ webdriver: false });
  const app = iniciarDireto(ambiente);
  try {
    execFileSync("cmake", ["--install", construcao, "--prefix", prefixo], { encoding: "utf8" });
    const instalados = execFileSync("find", [".", "-type", "f"], { cwd: prefixo, encoding: "utf8" }).split("\n").filter(Boolean).sort();
    assert.deepEqual(instalados, ARQUIVOS_INSTALADOS.map((a) => "./" + a));
    const entrada = path.join(prefixo, "share/applications/app.quorla.desktop.desktop");
    execFileSync("desktop-file-validate", [entrada]); // throws on any error it reports
    const campos = Object.fromEntries(fs.readFileSync(entrada, "utf8").split("\n").filter((l) => l.includes("=")).map((l) => l.split(/=(.*)/s).slice(0, 2)));
    assert.equal(campos.Exec, path.join(prefixo, "bin/quorla_desktop")); // off PATH, still started from the menu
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

// The package is made from the test build's tree (already built: the package adds no build of its own to the
// test command). Its install rules and libraries are the shipped build's; only the executable's test options
// differ, which none of these checks looks at.
test("the Debian package installs into /usr, declares its libraries and passes lintian and appstreamcli", { skip: !fs.existsSync(path.join(construcao, "CPackConfig.cmake")) }, () => {
  const saida = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-deb-"));
  try {
    execFileSync("cpack", ["--config", path.join(construcao, "CPackConfig.cmake"), "-B", saida], { encoding: "utf8" });
    const [deb] = fs.readdirSync(saida).filter((n) => n.endsWith(".deb"));
    assert.match(deb ?? "", /^quorla_\d+\.\d+\.\d+_amd64\.deb$/);
    const pacote = path.join(saida, deb);

    // Contents: only files of ours, all under /usr, owned by root, the extension not executable.
    const linhas = execFileSync("dpkg-deb", ["--contents", pacote], { encoding: "utf8" }).split("\n").filter(Boolean);
    const arquivos = linhas.filter((l) => l.startsWith("-")).map((l) => l.split(/\s+/));
    assert.deepEqual(arquivos.map((c) => c.at(-1).replace(/^\.\/usr\//, "")).sort(), ARQUIVOS_INSTALADOS);
    for (const c of arquivos) assert.equal(c[1], "root/root", c.at(-1));
    const modo = (nome) => arquivos.find((c) => c.at(-1).endsWith(nome))[0];
    assert.equal(modo("bin/quorla_desktop"), "-rwxr-xr-x");
    assert.equal(modo("libquorla_web.so"), "-rw-r--r--");

    // Dependencies as dpkg-shlibdeps read them from both binaries.
    const depende = execFileSync("dpkg-deb", ["--field", pacote, "Depends"], { encoding: "utf8" });
    for (const biblioteca of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsecret-1-0", "libsodium23", "libarchive13", "libc6"])
      assert.match(depende, new RegExp(`(^|, )${biblioteca.replace(/[.+]/g, "\\$&")} \\(>= `), biblioteca);
    // The colour emoji font the page's font stacks name.
    assert.match(depende, /(^|, )fonts-noto-color-emoji(,|$)/m);

    // The unpacked desktop entry names /usr/bin/quorla_desktop and is valid; the metainfo is valid.
    const raiz = path.join(saida, "raiz");
    execFileSync("dpkg-deb", ["--extract", pacote, raiz]);
    const entrada = fs.readFileSync(path.join(raiz, "usr/share/applications/app.quorla.desktop.desktop"), "utf8");
    assert.match(entrada, /^Exec=\/usr\/bin\/quorla_desktop$/m);
    execFileSync("desktop-file-validate", [path.join(raiz, "usr/share/applications/app.quorla.desktop.desktop")]);
    execFileSync("appstreamcli", ["validate", "--no-net", path.join(raiz, "usr/share/metainfo/app.quorla.desktop.metainfo.xml")], { encoding: "utf8" });

    // lintian: no error (its warnings and notes are printed, not failed on).
    const r = spawnSync("lintian", ["--fail-on", "error", "--tag-display-limit", "0", pacote], { encoding: "utf8" });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.doesNotMatch(r.stdout, /^E: /m, r.stdout);
  } finally {
    fs.rmSync(saida, { recursive: true, force: true });
  }
});
