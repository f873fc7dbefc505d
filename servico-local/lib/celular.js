// The demo phone: it reads the pairing QR code the way a phone does, from the screen, approves that pairing with
// the history key the code carries, and a moment later uploads its older history sealed with that key. It talks
// to the local service only through the control API, as the tests' phone does.
import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const TELA = path.join(path.dirname(new URL(import.meta.url).pathname), "tela.py");

const rodar = (programa, args) => new Promise((ok, falha) => {
  execFile(programa, args, { timeout: 15_000 }, (erro, saida, erros) =>
    erro ? falha(Object.assign(new Error((erros || erro.message).trim()), { codigo: erro.code })) : ok(saida));
});

// The QR codes ZXing finds in an image file, one text per code; none is an empty list, and a file that is not a
// picture is an error. Its one-line form is "FILE QRCode "TEXT"" per code, or "FILE None".
export async function lerCodigos(arquivo) {
  const saida = await rodar("ZXingReader", ["-format", "QRCode", "-1", arquivo]);
  return saida.split("\n").flatMap((linha) => {
    const m = / QRCode "(.*)"$/.exec(linha);
    return m ? [m[1]] : [];
  });
}

// Pictures of what the screen shows now: each visible window of the program (`classe`, the instance name in its
// WM_CLASS), or the whole screen when none is found. Answers the files and a function that removes them.
export async function capturarTela(classe = "app.quorla.desktop") {
  const janelas = await rodar("xdotool", ["search", "--onlyvisible", "--classname", `^${classe.replace(/\./g, "\\.")}$`])
    .then((s) => s.split(/\s+/).filter(Boolean), (e) => (e.codigo === 1 ? [] : Promise.reject(e)));
  const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-celular-"));
  const limpar = () => fs.rmSync(pasta, { recursive: true, force: true });
  try {
    await rodar("/usr/bin/python3", [TELA, pasta, ...janelas]);
    return { arquivos: fs.readdirSync(pasta).map((f) => path.join(pasta, f)), limpar };
  } catch (e) {
    limpar();
    throw e;
  }
}

// A pairing code's text: the service's "quorla://entrar?p=…&s=…" followed by "&k=" and the 43-character key.
export function pareamentoDoTexto(texto) {
  let url;
  try {
    url = new URL(texto);
  } catch {
    return null;
  }
  if (url.protocol !== "quorla:" || url.host !== "entrar") return null;
  const [pairingId, chave] = [url.searchParams.get("p"), url.searchParams.get("k")];
  if (!pairingId || !/^[A-Za-z0-9_-]{43}$/.test(chave ?? "")) return null;
  return { pairingId, chave };
}

// `origem`: the service; `capturar()`: the pictures to read now, as capturarTela answers them; `historicoEmMs`:
// how long after the computer collected the approval the package goes up. It looks only while a pairing waits.
// Answers {parar, aprovados}.
export function iniciarCelular({ origem, capturar = capturarTela, intervaloMs = 1000, historicoEmMs = 4000, avisar: dizer = () => {} }) {
  let dito = null;
  const avisar = (texto) => texto !== dito && dizer((dito = texto)); // a fault that lasts is told once
  const controle = async (metodo, caminho, corpo) => {
    const r = await fetch(`${origem}/_controle/${caminho}`, {
      method: metodo, headers: corpo ? { "Content-Type": "application/json" } : {},
      body: corpo ? JSON.stringify(corpo) : undefined,
    });
    const t = await r.text();
    if (!r.ok) throw new Error(`${caminho}: ${r.status} ${t}`);
    return t ? JSON.parse(t) : null;
  };
  const aprovados = [];
  const tarefas = new Set();
  let parado = false, timer = null;
  let atendeu = false; // the service may still be starting: until it first answers, its silence is not told

  // Once the computer has collected the approval (or the code is gone): the package then comes after the
  // computer has entered, as a phone's does, which takes a few seconds to gather and seal it.
  async function entregue(pairingId) {
    for (let i = 0; i < 600 && !parado; i++) {
      const { pareamentos } = await controle("GET", "estado");
      const p = pareamentos.find((x) => x.pairingId === pairingId);
      if (!p || p.entregue) return;
      await new Promise((ok) => setTimeout(ok, 200));
    }
  }

  async function olhar() {
    const { pareamentos } = await controle("GET", "estado");
    atendeu = true;
    const esperando = new Set(pareamentos.filter((p) => p.status === "PENDING").map((p) => p.pairingId));
    if (!esperando.size) return;
    let codigos = [];
    try {
      const { arquivos, limpar } = await capturar();
      try {
        for (const f of arquivos) codigos.push(...(await lerCodigos(f)));
      } finally {
        limpar();
      }
    } catch (e) {
      avisar("não deu para ler a tela: " + e.message);
      return;
    }
    for (const lido of codigos.map(pareamentoDoTexto)) {
      if (!lido || !esperando.has(lido.pairingId)) continue;
      const { sessionId } = await controle("POST", "pareamentos/aprovar", lido);
      esperando.delete(lido.pairingId);
      aprovados.push(lido.pairingId);
      dizer("código lido e aprovado");
      const envio = entregue(lido.pairingId)
        .then(() => new Promise((ok) => setTimeout(ok, historicoEmMs)))
        .then(() => !parado && controle("POST", "historico", { sessionId }))
        .catch((e) => avisar("o histórico não subiu: " + e.message))
        .finally(() => tarefas.delete(envio));
      tarefas.add(envio);
    }
  }

  const rodada = () => {
    olhar()
      .catch((e) => atendeu && avisar(e.message))
      .finally(() => {
        if (!parado) timer = setTimeout(rodada, intervaloMs);
      });
  };
  rodada();
  return {
    aprovados,
    async parar() {
      parado = true;
      clearTimeout(timer);
      await Promise.all([...tarefas]);
    },
  };
}
