// The real program for the window benchmarks: a private desktop (Xvfb, a window manager, its own D-Bus and
// keyring) with the environment of an ordinary session, the program started through WebDriver beside its own
// local service, and what the kernel says of it: CPU time and proportional memory (PSS) of the program and of
// its web processes.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { iniciarAmbiente, portaLivre } from "../../tests/e2e/lib/ambiente.js";
import { iniciarServicoLocal } from "../../tests/e2e/lib/servico_local.js";
import { SessaoWebDriver } from "../../tests/e2e/lib/webdriver.js";

export const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

export async function ate(condicao, ms, nome) {
  const fim = Date.now() + ms;
  for (;;) {
    const v = await condicao().catch(() => null);
    if (v) return v;
    if (Date.now() > fim) throw new Error(`${nome}: não aconteceu em ${ms} ms`);
    await pausa(100);
  }
}

// The programs to compare: the current test build, and the earlier one when QUORLA_ANTES names it.
// `origem`: the service origin compiled into that build (a service then listens on its port), or null when the
// build takes it as an argument (each run then gets a free port; QUORLA_ANTES_ORIGEM set but empty).
// `ambiente`: variables the earlier one starts with, from QUORLA_ANTES_AMBIENTE ("NOME=valor NOME=valor"), so that
// one build can also be compared with itself started another way.
export function programas() {
  const raiz = new URL("../..", import.meta.url).pathname;
  const lista = [];
  if (process.env.QUORLA_ANTES) {
    // QUORLA_ANTES_ORIGEM: the origin the earlier build has compiled in; "argumento" or empty: it takes the
    // origin as an argument too (a free port each run).
    const origem = process.env.QUORLA_ANTES_ORIGEM;
    const ambiente = Object.fromEntries((process.env.QUORLA_ANTES_AMBIENTE || "").split(/\s+/).filter(Boolean)
      .map((p) => [p.slice(0, p.indexOf("=")), p.slice(p.indexOf("=") + 1)]));
    const propria = origem === undefined ? "http://localhost:4477" : origem === "argumento" ? null : origem || null;
    lista.push({ nome: "antes", executavel: process.env.QUORLA_ANTES, origem: propria, ambiente });
  }
  lista.push({
    nome: "agora",
    executavel: process.env.QUORLA_EXECUTAVEL || raiz + "build/testes/quorla_desktop",
    origem: process.env.QUORLA_ORIGEM || null,
  });
  for (const p of lista) if (!fs.existsSync(p.executavel)) throw new Error("executável não encontrado: " + p.executavel);
  return lista;
}

// Starts `programa` in a desktop of its own, beside a local service of its own. `servico`: extra arguments
// for the local service (for example ["--demo"]). `casa`: the home folder (its GTK settings choose the appearance);
// a fresh temporary one when omitted.
export async function abrirPrograma(programa, { servico: argsDoServico = [], casa } = {}) {
  const amb = await iniciarAmbiente({ casa, gerenciador: true, webdriver: false });
  // An ordinary desktop session: the test environment's switches that change how WebKit draws are not set.
  delete amb.env.WEBKIT_DISABLE_COMPOSITING_MODE;
  delete amb.env.LIBGL_ALWAYS_SOFTWARE;
  Object.assign(amb.env, programa.ambiente || {});
  const parar = [];
  try {
    const porta = programa.origem ? Number(new URL(programa.origem).port) : await portaLivre();
    const servico = await iniciarServicoLocal(["--porta", String(porta), ...argsDoServico]);
    parar.push(() => servico.parar());

    const portaDoDriver = await portaLivre();
    const driver = spawn("WebKitWebDriver", [`--port=${portaDoDriver}`, "--host=127.0.0.1"], { stdio: "ignore", env: amb.env });
    parar.push(() => driver.kill("SIGTERM"));
    await ate(async () => (await fetch(`http://127.0.0.1:${portaDoDriver}/status`)).ok, 10000, "WebKitWebDriver");

    const args = ["--automacao"];
    if (!programa.origem) args.push(`--origem-do-servico=${servico.origem}`);
    const sessao = await SessaoWebDriver.abrir(portaDoDriver, programa.executavel, args);
    parar.push(() => sessao.fechar());
    await sessao.definirTempos(300000);
    const pid = await ate(async () => descendentes(driver.pid).find((p) => p.nome === "quorla_desktop")?.pid, 10000, "o processo do programa");
    await ate(() => sessao.executar("return document.readyState === 'complete' && !!window.webkit;"), 20000, "a página");

    const xdotool = (...a) => execFileSync("xdotool", a, { env: amb.env, encoding: "utf8" }).trim();
    const janela = () => {
      try {
        return xdotool("search", "--onlyvisible", "--name", "^Quorla$").split("\n")[0] || null;
      } catch {
        return null; // xdotool answers 1 when nothing matches
      }
    };
    let lado = 0;
    return {
      programa,
      servico,
      sessao,
      pid,
      janela,
      js: (corpo, a = []) => sessao.executar(corpo, a),
      jsAssincrono: (corpo, a = []) => sessao.executarAssincrono(corpo, a),
      // Real keys typed into the window (xdotool's `type` or `key` with their arguments), as a user's hand.
      teclar(...a) {
        const j = janela();
        if (j) xdotool("windowactivate", "--sync", j, ...a);
      },
      // A real pointer move over the window, as a user's hand on the mouse.
      mexerPonteiro() {
        const j = janela();
        if (j) xdotool("mousemove", "--window", j, String(600 + (lado ^= 1)), "400");
      },
      // A picture of the window's page, as a PNG file.
      foto: async (arquivo) => {
        fs.writeFileSync(arquivo, Buffer.from(await sessao.foto(), "base64"));
      },
      // A close request through the window manager: the program hides to the tray.
      esconder() {
        const j = janela();
        if (j) xdotool("windowactivate", "--sync", j, "key", "--clearmodifiers", "alt+F4");
      },
      processos: () => processosDoPrograma(pid),
      async fechar() {
        for (const f of parar.reverse()) await Promise.resolve(f()).catch(() => {});
        await amb.parar();
      },
    };
  } catch (e) {
    for (const f of parar.reverse()) await Promise.resolve(f()).catch(() => {});
    await amb.parar();
    throw e;
  }
}

// Every process below `raiz`: {pid, nome}.
export function descendentes(raiz) {
  const filhos = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    const s = lerStat(Number(d));
    if (!s) continue;
    if (!filhos.has(s.ppid)) filhos.set(s.ppid, []);
    filhos.get(s.ppid).push({ pid: Number(d), nome: s.nome });
  }
  const todos = [];
  const fila = [raiz];
  while (fila.length) {
    for (const f of filhos.get(fila.shift()) ?? []) {
      todos.push(f);
      fila.push(f.pid);
    }
  }
  return todos;
}

function lerStat(pid) {
  try {
    const t = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fim = t.lastIndexOf(")");
    const campos = t.slice(fim + 2).split(" ");
    // After the name: state(0) ppid(1) ... utime(11) stime(12).
    return { nome: t.slice(t.indexOf("(") + 1, fim), ppid: Number(campos[1]), ticks: Number(campos[11]) + Number(campos[12]) };
  } catch {
    return null;
  }
}

// The program and its web processes (the helpers between them, such as a sandbox launcher, are left out).
export function processosDoPrograma(pid) {
  return [{ pid, nome: "quorla_desktop" }, ...descendentes(pid).filter((p) => p.nome.startsWith("WebKit"))];
}

const TICKS_POR_S = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;

// CPU used by `processos` while `durante` runs, in cores (1 = one core busy the whole time).
export async function cpu(processos, durante) {
  const soma = () => processos().reduce((t, p) => t + (lerStat(p.pid)?.ticks ?? 0), 0);
  const t0 = performance.now();
  const c0 = soma();
  await durante();
  const c1 = soma();
  return (c1 - c0) / TICKS_POR_S / ((performance.now() - t0) / 1000);
}

// PSS and private memory of each process, in MB, from smaps_rollup; `total` sums them, `web` is the web process
// (`webAnonima`: its anonymous memory, the heap that a page's data grows).
export function memoria(processos) {
  const r = { total: 0, web: 0, webPrivada: 0, webAnonima: 0 };
  for (const p of processos) {
    let t;
    try {
      t = fs.readFileSync(`/proc/${p.pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    const kb = (campo) => Number(new RegExp(`^${campo}:\\s+(\\d+)`, "m").exec(t)?.[1] ?? 0);
    const pss = kb("Pss") / 1024;
    r.total += pss;
    if (p.nome.startsWith("WebKitWebProc")) { // the kernel keeps 15 characters of a name
      r.web += pss;
      r.webPrivada += (kb("Private_Clean") + kb("Private_Dirty")) / 1024;
      r.webAnonima += kb("Anonymous") / 1024;
    }
  }
  return r;
}

export const mediana = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// A short name for each part of the program: the program itself, its web process and its network process.
export function parteDe(nome) {
  if (nome === "quorla_desktop") return "programa";
  if (nome.startsWith("WebKitWebProc")) return "web";
  if (nome.startsWith("WebKitNetwork")) return "rede";
  return nome;
}

// CPU seconds used so far by each part of `processos` (parts with several processes are summed).
export function cpuPorParte(processos) {
  const r = {};
  for (const p of processos) {
    const s = lerStat(p.pid);
    if (s) r[parteDe(p.nome)] = (r[parteDe(p.nome)] ?? 0) + s.ticks / TICKS_POR_S;
  }
  return r;
}

// Anonymous memory of each part of `processos` (heaps, JavaScript, caches kept in memory), in MB, from smaps_rollup.
export function anonimaPorParte(processos) {
  const r = {};
  for (const p of processos) {
    let t;
    try {
      t = fs.readFileSync(`/proc/${p.pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    const kb = Number(/^Anonymous:\s+(\d+)/m.exec(t)?.[1] ?? 0);
    r[parteDe(p.nome)] = (r[parteDe(p.nome)] ?? 0) + kb / 1024;
  }
  return r;
}

// Installed in the page by abrirComConversa: the wall-clock time of the frame after the composer first held n
// characters (window.__digitacao.vistos[n]).
const MEDIR_DIGITACAO = `
  const area = document.querySelector('.compositor-texto');
  const m = (window.__digitacao = { vistos: [] });
  area.addEventListener('input', () => {
    const n = area.value.length;
    requestAnimationFrame(() => { m.vistos[n] ??= performance.timeOrigin + performance.now(); });
  });
  return true;`;

// Starts `programa`, signs it in as the phone does, opens the conversation `aberta` and waits for its composer;
// with `medirDigitacao`, the composer's key timing is installed too; `casa` as for abrirPrograma.
export async function abrirComConversa(programa, aberta, { medirDigitacao = false, casa } = {}) {
  const app = await abrirPrograma(programa, { casa });
  await ate(() => app.js("return !!document.querySelector('.entrar-imagem');"), 40000, "o QR Code");
  await app.servico.controle("POST", "pareamentos/aprovar", {});
  await ate(() => app.js(`return !!document.querySelector('[data-conversa="${aberta}"]');`), 60000, "a lista");
  await app.js(`document.querySelector('[data-conversa="${aberta}"]').click(); return true;`);
  await ate(() => app.js("return !!document.querySelector('.compositor-texto');"), 30000, "o compositor");
  if (medirDigitacao) await app.js(MEDIR_DIGITACAO);
  return app;
}

// A fresh home folder whose GTK settings ask for the dark (`escuro`) or the light appearance.
export function casaComAparencia(escuro, prefixo = "quorla-casa-") {
  const c = fs.mkdtempSync(path.join(os.tmpdir(), prefixo));
  fs.mkdirSync(path.join(c, ".config", "gtk-3.0"), { recursive: true });
  fs.writeFileSync(path.join(c, ".config", "gtk-3.0", "settings.ini"), `[Settings]\ngtk-application-prefer-dark-theme=${escuro ? 1 : 0}\n`);
  return c;
}
