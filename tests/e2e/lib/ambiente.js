// A private desktop for one test: a fresh home folder, Xvfb, a private D-Bus session with an unlocked
// gnome-keyring, optionally a window manager and the accessibility bus, WebKitWebDriver, and the local service that
// the applications started in it talk to. Everything it started is stopped by `parar()`.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import net from "node:net";
import { iniciarServicoLocal } from "./servico_local.js";

export const raiz = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
export const executavel = process.env.QUORLA_EXECUTAVEL || path.join(raiz, "build/testes/quorla_desktop");

function esperarLinha(processo, teste, ms, nome) {
  return new Promise((resolve, reject) => {
    let buffer = "";
    const tempo = setTimeout(() => reject(new Error(`${nome}: sem resposta em ${ms} ms`)), ms);
    const ler = (dados) => {
      buffer += dados.toString();
      const m = teste(buffer);
      if (m) {
        clearTimeout(tempo);
        processo.stdout?.off("data", ler);
        resolve(m);
      }
    };
    processo.stdout.on("data", ler);
    processo.once("exit", (c) => reject(new Error(`${nome} terminou (${c}) antes de ficar pronto`)));
  });
}

function temNome(env, nome) {
  const nomes = execFileSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
    { env, encoding: "utf8" },
  );
  return nomes.includes(`'${nome}'`);
}

// GLib's criticals and warnings ("GLib-GObject-CRITICAL **: …", "Gtk-WARNING **: …"), which the program writes to
// standard error when it misuses an object: any of them fails the test that started it.
const AVISO_DO_GLIB = /^.*\b(?:CRITICAL|WARNING) \*\*.*$/gm;
// Under WebDriver the sandboxed web process, which has no network of its own, also tries the driver's
// inspector server on loopback and says it could not: the program's own process is the one driven.
const AVISO_DA_AUTOMACAO = /WebKitWebProcess.*RemoteInspector failed to connect to inspector server/;
// The sandboxed web process (a low pid: its own pid namespace) reaches the session bus and the accessibility bus
// only through WebKit's D-Bus proxy; a desktop taken down while that process is still starting closes the proxy
// under it, as "cannot open display" below.
const AVISO_DA_DESMONTAGEM =
  /\((?:WebKitWebProcess|process):\d\): WARNING \*\*.*(?:Failed to connect to bus|Can't connect to a11y bus|atspi registered event listeners: The connection is closed)/;

export function portaLivre() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Starts the private desktop. `casa`: the home folder to use (created when missing; a fresh temporary one
// when omitted). `gerenciador`: also start a window manager (needed for close requests). `servico`: the local
// service (from iniciarServicoLocal) the applications talk to; a fresh one of its own when omitted.
// `acessibilidade`: the toolkits publish their accessible trees on the session's own accessibility bus, as under
// a screen reader. `chaveiro`: "destrancado" (an unlocked login keyring), "trancado" (the same keyring, locked:
// the first use brings up its unlock prompt) or "nenhum" (a session bus that starts no Secret Service;
// `iniciarChaveiro()` brings one up later).
// `tolerar`: patterns of GLib warnings that do not fail the test (only for faults of a library the test drives
// from outside, never for the program's own). `variaveis`: more environment for everything started in it
// (GDK_DPI_SCALE, GDK_SCALE…).
export async function iniciarAmbiente({ casa, gerenciador = false, webdriver = true, servico, acessibilidade = false, chaveiro = "destrancado", tolerar = [], variaveis = {} } = {}) {
  const servicoProprio = !servico;
  servico = servico || (await iniciarServicoLocal());
  const temporaria = !casa;
  casa = casa || fs.mkdtempSync(path.join(os.tmpdir(), "quorla-e2e-"));
  fs.mkdirSync(casa, { recursive: true });
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-run-"));
  fs.chmodSync(runtime, 0o700);
  const processos = [];
  let saidaDeErros = "";
  // QUORLA_DEPURAR names a file that also gets everything written, to read after a run that lost its program.
  const lerErros = (fluxo) =>
    fluxo.on("data", (d) => {
      saidaDeErros += d;
      if (process.env.QUORLA_DEPURAR) fs.appendFileSync(process.env.QUORLA_DEPURAR, d);
    });
  const env = {
    PATH: process.env.PATH,
    HOME: casa,
    XDG_DATA_HOME: path.join(casa, ".local/share"),
    XDG_CONFIG_HOME: path.join(casa, ".config"),
    XDG_CACHE_HOME: path.join(casa, ".cache"),
    XDG_RUNTIME_DIR: runtime,
    LANG: "C.UTF-8",
    ...(acessibilidade ? {} : { NO_AT_BRIDGE: "1", GTK_A11Y: "none" }),
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    LIBGL_ALWAYS_SOFTWARE: "1",
    ...variaveis,
  };
  for (const d of [env.XDG_DATA_HOME, env.XDG_CONFIG_HOME, env.XDG_CACHE_HOME]) fs.mkdirSync(d, { recursive: true });

  // Xvfb picks a free display and writes its number to the given descriptor.
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  processos.push(xvfb);
  const tela = await esperarLinha(xvfb, (b) => b.match(/^(\d+)\s/m)?.[1], 10000, "Xvfb");
  env.DISPLAY = ":" + tela;

  // Without a keyring the bus must not start one on demand: a session bus of its own whose only service folder
  // holds what every desktop session has but the Secret Service (the accessibility bus and the settings store).
  let configDoBarramento = ["--session"];
  if (chaveiro === "nenhum") {
    const semServicos = fs.mkdtempSync(path.join(runtime, "servicos-"));
    for (const s of ["org.a11y.Bus.service", "ca.desrt.dconf.service"]) {
      const origem = path.join("/usr/share/dbus-1/services", s);
      if (fs.existsSync(origem)) fs.copyFileSync(origem, path.join(semServicos, s));
    }
    const config = path.join(runtime, "sessao.conf");
    fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${runtime}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>${semServicos}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
    configDoBarramento = [`--config-file=${config}`];
  }
  const dbus = spawn("dbus-daemon", [...configDoBarramento, "--nofork", "--print-address=1", "--nopidfile"], {
    stdio: ["ignore", "pipe", "ignore"],
    env,
  });
  processos.push(dbus);
  env.DBUS_SESSION_BUS_ADDRESS = (await esperarLinha(dbus, (b) => b.match(/^(unix:\S+)/m)?.[1], 10000, "dbus")).trim();

  // An unlocked login keyring: a locked one would wait on a prompt. The daemon's first process returns before
  // its child owns the Secret Service's name on a busy machine: ready once the bus lists that name.
  const iniciarChaveiro = async () => {
    execFileSync("bash", ["-c", "echo -n quorla | gnome-keyring-daemon --unlock --components=secrets >/dev/null"], {
      env,
      timeout: 15000,
    });
    const inicio = Date.now();
    while (!temNome(env, "org.freedesktop.secrets")) {
      if (Date.now() - inicio > 15000) throw new Error("o chaveiro não apareceu no barramento");
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  if (chaveiro !== "nenhum") await iniciarChaveiro();
  const trancarChaveiro = () =>
    execFileSync("gdbus", ["call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
      "--method", "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"], { env, timeout: 15000 });
  if (chaveiro === "trancado") trancarChaveiro();

  if (acessibilidade) {
    // The launcher owns org.a11y.Bus on the session bus and starts the accessibility bus and its registry.
    const lancador = spawn("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"], { stdio: "ignore", env });
    processos.push(lancador);
    const inicio = Date.now();
    while (!temNome(env, "org.a11y.Bus")) {
      if (Date.now() - inicio > 10000) throw new Error("o barramento de acessibilidade não subiu");
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  if (gerenciador) {
    const wm = spawn("openbox", ["--sm-disable"], { stdio: "ignore", env });
    processos.push(wm);
    await new Promise((r) => setTimeout(r, 300));
  }

  let portaDoDriver = null;
  if (webdriver) {
    portaDoDriver = await portaLivre();
    const driver = spawn("WebKitWebDriver", [`--port=${portaDoDriver}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "pipe", "pipe"],
      env,
    });
    processos.push(driver);
    // The applications the driver starts write their standard error to the driver's.
    lerErros(driver.stderr);
    driver.stdout.resume();
    const inicio = Date.now();
    for (;;) {
      try {
        const r = await fetch(`http://127.0.0.1:${portaDoDriver}/status`);
        if (r.ok) break;
      } catch {}
      if (Date.now() - inicio > 10000) throw new Error("WebKitWebDriver não respondeu");
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  const pastaDeDados = path.join(env.XDG_DATA_HOME, "app.quorla.desktop");
  return {
    casa,
    env,
    pastaDeDados,
    portaDoDriver,
    servico,
    // The test build's option that points the application's page at this desktop's local service.
    argumentosDoServico: [`--origem-do-servico=${servico.origem}`],
    // Collects the standard error of a program started in this desktop (see AVISO_DO_GLIB).
    lerErros,
    // The last lines the programs of this desktop wrote to their standard error.
    errosRecentes: (linhas = 40) => saidaDeErros.split("\n").slice(-linhas).join("\n"),
    iniciarChaveiro,
    trancarChaveiro,
    // Starts a program of the desktop's own (a notification server, say), stopped with the desktop.
    iniciarPrograma(comando, args = []) {
      const p = spawn(comando, args, { stdio: ["ignore", "pipe", "pipe"], env });
      processos.push(p);
      return p;
    },
    async parar() {
      for (const p of processos.reverse()) {
        try {
          p.kill("SIGTERM");
        } catch {}
      }
      await new Promise((r) => setTimeout(r, 100));
      if (servicoProprio) await servico.parar();
      fs.rmSync(runtime, { recursive: true, force: true });
      if (temporaria) fs.rmSync(casa, { recursive: true, force: true });
      // A web process still starting while the desktop is taken down cannot reach the display: not the program's fault.
      const avisos = saidaDeErros
        .match(AVISO_DO_GLIB)
        ?.filter((l) => !l.includes("cannot open display") && !AVISO_DA_AUTOMACAO.test(l) && !AVISO_DA_DESMONTAGEM.test(l) && !tolerar.some((t) => t.test(l)));
      if (avisos?.length) throw new Error("o programa escreveu avisos do GLib:\n" + avisos.join("\n"));
    },
  };
}
