// Window, tray, badge and second launch in the real application: close requests against the preferences,
// the tray item as a panel sees it, a launch at login, a second launch, the badge and launch at login.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { iniciarAmbiente } from "./lib/ambiente.js";
import { abrirApp } from "./lib/app.js";
import { esperarQue, iniciarDireto, janelasDoApp, janelasVisiveis, minimizada, pedirFechamento, propriedadeX } from "./lib/janelas.js";
import { iniciarObservador } from "./lib/observador.js";

// A private desktop with a window manager and a panel playing the tray watcher.
async function desktop({ webdriver = false, preferencias } = {}) {
  // These cases stop the program within a second or two of its window showing, often while its sandboxed web
  // process (a low pid: a pid namespace of its own) is still starting; that process then complains of the
  // connection gone under it (WebKit's reference and bus warnings), in WebKit's words, not the program's.
  const ambiente = await iniciarAmbiente({
    gerenciador: true,
    webdriver,
    // The window and the tray are what these cases check, not the page: any warning of that starting process.
    tolerar: [/\((?:WebKitWebProcess|process):\d\): /],
  });
  const observador = await iniciarObservador(ambiente);
  if (preferencias !== undefined) {
    fs.mkdirSync(ambiente.pastaDeDados, { recursive: true });
    fs.writeFileSync(path.join(ambiente.pastaDeDados, "preferencias.json"), preferencias);
  }
  return {
    ambiente,
    observador,
    async parar() {
      observador.parar();
      await ambiente.parar();
    },
  };
}

const umaJanela = (ambiente) => esperarQue(() => janelasVisiveis(ambiente).length === 1 && janelasVisiveis(ambiente)[0], 20000, "janela visível");
const semJanela = (ambiente) => esperarQue(() => janelasVisiveis(ambiente).length === 0, 10000, "janela escondida");

test("without a preferences file the window shows, closing hides it, a tray click shows it and Sair quits with 0", async () => {
  const d = await desktop();
  const app = iniciarDireto(d.ambiente);
  try {
    const janela = await umaJanela(d.ambiente);
    // The window carries the application icon in its sizes, the 32 x 32 one first.
    const icone = propriedadeX(d.ambiente, janela, "_NET_WM_ICON");
    assert.deepEqual([...icone.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => m[1] + "x" + m[2]), ["32x32", "128x128", "256x256"], icone.slice(0, 200));
    const item = await d.observador.item();
    const props = await d.observador.propriedades(item);
    assert.equal(props.ToolTip, "Quorla");
    assert.equal(props.ItemIsMenu, false);
    assert.deepEqual(props.IconPixmap, [[44, 44, 44 * 44 * 4]]);

    pedirFechamento(d.ambiente, janela);
    await semJanela(d.ambiente);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(app.terminou(), false, "closing only hid the window");

    await d.observador.ativar(item);
    await umaJanela(d.ambiente);

    const menu = await d.observador.menu(item);
    assert.deepEqual(menu.map((i) => [i.rotulo ?? null, i.tipo ?? null]), [
      ["Abrir Quorla", null],
      [null, "separator"],
      ["Sair", null],
    ]);
    await d.observador.clicar(item, menu[2].id);
    assert.equal(await app.saida, 0, app.erros());
  } finally {
    app.parar();
    await d.parar();
  }
});

test("with fecharEsconde false a close request quits with code 0", async () => {
  const d = await desktop({ preferencias: '{"fecharEsconde": false}' });
  const app = iniciarDireto(d.ambiente);
  try {
    const janela = await umaJanela(d.ambiente);
    pedirFechamento(d.ambiente, janela);
    assert.equal(await app.saida, 0, app.erros());
  } finally {
    app.parar();
    await d.parar();
  }
});

test("started at login with abrirEscondido the window stays hidden until a second launch, which exits 0", async () => {
  const d = await desktop();
  const app = iniciarDireto(d.ambiente, ["--com-o-sistema"]);
  try {
    const item = await d.observador.item(20000);
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(janelasVisiveis(d.ambiente), [], "no window at a launch at login");

    const segunda = iniciarDireto(d.ambiente, ["--com-o-sistema"]);
    assert.equal(await segunda.saida, 0, segunda.erros());
    await umaJanela(d.ambiente);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(janelasVisiveis(d.ambiente).length, 1, "one window");
    assert.deepEqual(d.observador.registrados(), [item], "one tray item");

    // The menu's "abrir" after hiding.
    pedirFechamento(d.ambiente, janelasVisiveis(d.ambiente)[0]);
    await semJanela(d.ambiente);
    const menu = await d.observador.menu(item);
    await d.observador.clicar(item, menu.find((i) => i.rotulo === "Abrir Quorla").id);
    await umaJanela(d.ambiente);
  } finally {
    app.parar();
    await d.parar();
  }
});

test("at login with iconeBandeja false no tray item shows and the window starts minimised; a second launch shows it", async () => {
  const d = await desktop({ preferencias: '{"abrirEscondido": true, "iconeBandeja": false}' });
  const app = iniciarDireto(d.ambiente, ["--com-o-sistema"]);
  try {
    // With no icon to come back through, the way back is the minimised window.
    await esperarQue(() => janelasDoApp(d.ambiente).some((j) => minimizada(d.ambiente, j)), 20000, "a janela minimizada");
    assert.deepEqual(janelasVisiveis(d.ambiente), []);
    assert.deepEqual(d.observador.registrados(), []);
    const segunda = iniciarDireto(d.ambiente);
    assert.equal(await segunda.saida, 0, segunda.erros());
    await umaJanela(d.ambiente);
    assert.deepEqual(d.observador.registrados(), []);
    assert.equal(app.terminou(), false);
  } finally {
    app.parar();
    await d.parar();
  }
});

test("selo sets the launcher count and the tooltip; iconeBandeja false hides the tray item; launch at login turns off", async () => {
  const d = await desktop({ webdriver: true });
  const app = await abrirApp({ ambiente: d.ambiente });
  try {
    const item = await d.observador.item(20000);

    assert.deepEqual(await app.chamar("selo", { total: 7 }), { ok: null });
    const sete = await d.observador.esperarEvento((e) => e.evento === "selo" && e.count === 7, 5000, "selo 7");
    assert.equal(sete.uri, "application://app.quorla.desktop.desktop");
    assert.equal(sete.visivel, true);
    assert.equal((await d.observador.propriedades(item)).ToolTip, "Quorla · 7 conversas não lidas");

    assert.deepEqual(await app.chamar("selo", { total: 0 }), { ok: null });
    const zero = await d.observador.esperarEvento((e) => e.evento === "selo" && e.count === 0, 5000, "selo 0");
    assert.equal(zero.visivel, false);
    assert.equal((await d.observador.propriedades(item)).ToolTip, "Quorla");

    assert.deepEqual(await app.chamar("gravar_preferencias", { prefs: { iconeBandeja: false } }), { ok: null });
    await d.observador.esperarEvento((e) => e.evento === "saiu" && e.servico === item, 5000, "item escondido");
    assert.deepEqual(await app.chamar("preferencias"), {
      ok: { abrirEscondido: true, fecharEsconde: true, iconeBandeja: false },
    });

    const entrada = path.join(d.ambiente.env.XDG_CONFIG_HOME, "autostart", "app.quorla.desktop.desktop");
    assert.deepEqual(await app.chamar("definir_abrir_com_o_sistema", { ligar: true }), { ok: null });
    assert.deepEqual(await app.chamar("abre_com_o_sistema"), { ok: true });
    assert.match(fs.readFileSync(entrada, "utf8"), /^Exec=".*quorla_desktop" --com-o-sistema$/m);
    for (let i = 0; i < 2; i++) {
      assert.deepEqual(await app.chamar("definir_abrir_com_o_sistema", { ligar: false }), { ok: null });
    }
    assert.deepEqual(await app.chamar("abre_com_o_sistema"), { ok: false });
    assert.equal(fs.existsSync(entrada), false);
  } finally {
    await app.fechar();
    await d.parar();
  }
});
