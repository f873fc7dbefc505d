// The Orca screen reader on the test's private desktop (rodar_orca.py), speaking through speech-dispatcher and
// espeak-ng into a null audio device. What it says is read back from its debug log, one phrase per
// "SPEECH OUTPUT" line, so that a test asserts on what a blind user hears.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const roteiro = path.join(path.dirname(new URL(import.meta.url).pathname), "rodar_orca.py");
const FALA = /SPEECH OUTPUT: '(.*)'(?:\s*\{.*\}|\s+voice=\S+.*)?\s*$/;

// Speech-dispatcher reads its user configuration from the test's home: espeak-ng, audio to libao's null
// driver (no sound device is needed) and its logs kept in the test's folder.
function prepararFala(ambiente) {
  const conf = path.join(ambiente.env.XDG_CONFIG_HOME, "speech-dispatcher");
  const logs = path.join(ambiente.casa, "speechd-logs");
  fs.mkdirSync(conf, { recursive: true });
  fs.mkdirSync(logs, { recursive: true });
  fs.writeFileSync(
    path.join(conf, "speechd.conf"),
    `LogLevel 3\nLogDir "${logs}"\nAudioOutputMethod "libao"\nDefaultModule espeak-ng\nDefaultLanguage "pt"\n`,
  );
  fs.writeFileSync(path.join(ambiente.casa, ".libao"), "default_driver=null\n");
}

export async function iniciarOrca(ambiente) {
  prepararFala(ambiente);
  const registro = path.join(ambiente.casa, "orca.log");
  const preferencias = path.join(ambiente.casa, "orca-preferencias");
  fs.mkdirSync(preferencias, { recursive: true });
  const processo = spawn("/usr/bin/python3", [roteiro, registro, preferencias], {
    env: ambiente.env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let erros = "";
  processo.stderr.on("data", (d) => (erros += d));

  const falas = () => {
    let texto = "";
    try {
      texto = fs.readFileSync(registro, "utf8");
    } catch {
      return [];
    }
    const r = [];
    for (const linha of texto.split("\n")) {
      const m = linha.match(FALA);
      if (m) r.push(m[1]);
    }
    return r;
  };

  // Waits until a phrase spoken after `desde` (a count of phrases) passes `teste` (a text it contains, or a
  // function); answers that phrase's index.
  async function esperarFala(teste, { desde = 0, ms = 60_000, nome } = {}) {
    const passa = typeof teste === "function" ? teste : (f) => f.includes(teste);
    const fim = Date.now() + ms;
    for (;;) {
      const todas = falas();
      const i = todas.findIndex((f, n) => n >= desde && passa(f));
      if (i >= 0) return i;
      if (processo.exitCode !== null) throw new Error(`o Orca terminou (${processo.exitCode}): ${erros.slice(-2000)}`);
      if (Date.now() > fim) {
        // What Orca was doing last tells a screen reader stuck on a call from one that heard no event.
        let fimDoRegistro = "";
        try {
          fimDoRegistro = fs.readFileSync(registro, "utf8").split("\n").slice(-25).join("\n").slice(-3000);
        } catch {}
        throw new Error(
          `o Orca não disse ${nome ?? teste} em ${ms} ms; disse: ${JSON.stringify(todas.slice(desde).slice(-30))}\n` +
            `fim do registro do Orca:\n${fimDoRegistro}`,
        );
      }
      await new Promise((r) => setTimeout(r, 200));
    }
  }

  await esperarFala("Screen reader on", { ms: 60_000, nome: "que começou" });
  return {
    falas,
    marca: () => falas().length,
    esperarFala,
    // Whether Orca made the object named `nome` (role and name as its log writes them, "entry | …") its focus
    // without a word: its WebKit script does so when the object's caret move reaches it before its focus.
    tomouOFocoCalado(nome) {
      let texto = "";
      try {
        texto = fs.readFileSync(registro, "utf8");
      } catch {}
      return texto.includes(`to [${nome}]. Notify: False`);
    },
    parar() {
      if (processo.exitCode === null) processo.kill("SIGKILL");
      // Orca started speech-dispatcher for this session: it is the one whose socket lies in the session's
      // runtime folder.
      const soquete = path.join(ambiente.env.XDG_RUNTIME_DIR, "speech-dispatcher");
      for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
        try {
          if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(soquete)) process.kill(Number(pid), "SIGKILL");
        } catch {}
      }
    },
  };
}
