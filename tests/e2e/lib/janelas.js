// The application's windows as the X server sees them, and the application started directly (not through
// WebDriver) so that its exit code can be read.
import { execFileSync, spawn } from "node:child_process";
import { executavel } from "./ambiente.js";

// Ids of the mapped top-level windows titled exactly `titulo`.
export function janelasVisiveis(ambiente, titulo = "Quorla") {
  try {
    const saida = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${titulo}$`], {
      env: ambiente.env,
      encoding: "utf8",
    });
    return saida.split("\n").filter(Boolean);
  } catch {
    return []; // xdotool answers 1 when nothing matches
  }
}

// Ids of the top-level windows titled exactly `titulo`, mapped or not (a minimised window is unmapped).
export function janelasDoApp(ambiente, titulo = "Quorla") {
  try {
    return execFileSync("xdotool", ["search", "--name", `^${titulo}$`], { env: ambiente.env, encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

// True when the window manager holds the window minimised (its WM_STATE is Iconic).
export const minimizada = (ambiente, janela) => /window state: Iconic/.test(propriedadeX(ambiente, janela, "WM_STATE"));

// A close request through the window manager (its Alt+F4 binding, which closes the focused window), as a user
// closing the window. The window manager marks a window active when it asks it to take the focus; a program busy
// at that moment takes it a little later, and a key pressed in between closes nothing. So the key waits until the
// window holds the input focus.
export function pedirFechamento(ambiente, janela) {
  const x = (args) => execFileSync("xdotool", args, { env: ambiente.env, encoding: "utf8" }).trim();
  x(["windowactivate", "--sync", janela]);
  const ate = Date.now() + 10000;
  while (x(["getwindowfocus"]) !== String(janela) && Date.now() < ate) execFileSync("sleep", ["0.05"]);
  x(["key", "--clearmodifiers", "alt+F4"]);
}

export async function esperarQue(condicao, ms = 15000, nome = "condição") {
  const inicio = Date.now();
  for (;;) {
    const v = await condicao();
    if (v) return v;
    if (Date.now() - inicio > ms) throw new Error(`${nome}: não aconteceu em ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Starts the executable in the private desktop. `saida` resolves with the exit code (or the signal name).
export function iniciarDireto(ambiente, args = []) {
  const processo = spawn(executavel, [...ambiente.argumentosDoServico, ...args], { env: ambiente.env, stdio: ["ignore", "ignore", "pipe"] });
  let erros = "";
  processo.stderr.on("data", (d) => (erros += d));
  ambiente.lerErros(processo.stderr);
  const saida = new Promise((resolve) => processo.on("exit", (codigo, sinal) => resolve(codigo ?? sinal)));
  return {
    processo,
    saida,
    erros: () => erros,
    terminou: () => processo.exitCode !== null || processo.signalCode !== null,
    parar() {
      if (processo.exitCode === null) processo.kill("SIGTERM");
    },
  };
}

// One X property of a window as xprop prints it ("" when the window lacks it).
export function propriedadeX(ambiente, janela, nome) {
  try {
    return execFileSync("xprop", ["-len", "4000000", "-id", janela, nome], { env: ambiente.env, encoding: "utf8", maxBuffer: 64 << 20 });
  } catch {
    return "";
  }
}
