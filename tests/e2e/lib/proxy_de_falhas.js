// A TCP proxy on loopback that makes the network's faults for real between the program and the local service:
// latency, stalls, resets, answers cut half-way, refused connections and silence (a connection that stops
// passing bytes without closing, as after a Wi-Fi change or a dropped NAT mapping). Random faults come from a
// seeded generator, so a run can be repeated. Every wait is a timer and every loop runs over a finite list.
import net from "node:net";

// mulberry32: small, fast and good enough to pick faults.
function gerador(semente) {
  let s = semente >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// What may happen to each new connection under random faults: the chance of each fate (the rest pass
// untouched) and its bounds. Resets and cuts come after a random number of bytes, so they may hit a request,
// an answer or a channel mid-way.
export const FALHAS_PADRAO = {
  latencia: 0.25, latenciaMaxMs: 3000,
  parada: 0.1, paradaMaxMs: 5000,
  reset: 0.1, cortar: 0.1, bytesMax: 4000,
  recusar: 0.1,
};

// `destino`: the port to pass to (may be given later with `apontar`).
export async function iniciarProxyDeFalhas({ destino = null } = {}) {
  let porta = destino;
  let aleatorio = null; // {sortear, chances} while random faults are on
  let recusarTudo = false;
  const abertas = new Set();
  let aceitas = 0;

  const aoAceitar = (cliente) => {
    aceitas += 1;
    const destinoAtual = porta;
    const plano = escolherPlano();
    if (recusarTudo || plano.tipo === "recusar" || destinoAtual == null) {
      cliente.resetAndDestroy();
      return;
    }
    const servidorDestino = net.connect({ host: "127.0.0.1", port: destinoAtual, noDelay: true, allowHalfOpen: true });
    const c = { cliente, servidorDestino, silenciada: false, plano, bytes: 0, timers: new Set() };
    abertas.add(c);
    const fechar = () => {
      if (!abertas.delete(c)) return;
      for (const t of c.timers) clearTimeout(t);
      cliente.destroy();
      servidorDestino.destroy();
    };
    const resetar = () => {
      if (!abertas.has(c)) return;
      abertas.delete(c);
      for (const t of c.timers) clearTimeout(t);
      cliente.resetAndDestroy();
      servidorDestino.resetAndDestroy();
    };
    cliente.on("error", fechar);
    servidorDestino.on("error", fechar);
    cliente.on("close", fechar);
    servidorDestino.on("close", fechar);

    // Chunks keep their order: each leaves at its own due time (arrival plus latency, or the end of a stall),
    // never before the one ahead of it.
    const passar = (de, para, sentido) => {
      let livreEm = 0;
      de.on("data", (pedaco) => {
        if (c.silenciada || !abertas.has(c)) return; // dropped, as on a dead path
        const p = c.plano;
        let enviar = pedaco;
        let depois = null;
        if ((p.tipo === "reset" || (p.tipo === "cortar" && sentido === "resposta")) && c.bytes + pedaco.length >= p.aposBytes) {
          enviar = pedaco.subarray(0, Math.max(0, p.aposBytes - c.bytes));
          depois = p.tipo === "reset" ? resetar : fechar;
        }
        c.bytes += pedaco.length;
        const agora = Date.now();
        if (p.tipo === "parada" && !p.usada && c.bytes >= p.aposBytes) {
          p.usada = true;
          livreEm = Math.max(livreEm, agora + p.ms);
        }
        const em = Math.max(agora + (p.tipo === "latencia" ? p.ms : 0), livreEm);
        livreEm = em;
        const t = setTimeout(() => {
          c.timers.delete(t);
          if (abertas.has(c) && !c.silenciada && enviar.length) para.write(enviar);
          if (depois) depois();
        }, em - agora);
        c.timers.add(t);
      });
      // A half-close passes on behind the bytes before it, as a real path would carry it; a silenced
      // connection carries nothing.
      de.on("end", () => {
        if (c.silenciada || !abertas.has(c)) return;
        const agora = Date.now();
        const t = setTimeout(() => {
          c.timers.delete(t);
          if (abertas.has(c) && !c.silenciada) para.end();
        }, Math.max(0, livreEm - agora));
        c.timers.add(t);
      });
    };
    passar(cliente, servidorDestino, "pedido");
    passar(servidorDestino, cliente, "resposta");
  };

  function escolherPlano() {
    if (!aleatorio) return { tipo: "normal" };
    const { sortear, chances: f } = aleatorio;
    let x = sortear();
    const bytes = () => 1 + Math.floor(sortear() * f.bytesMax);
    for (const tipo of ["recusar", "latencia", "parada", "reset", "cortar"]) {
      if (x < f[tipo]) {
        if (tipo === "latencia") return { tipo, ms: Math.floor(sortear() * f.latenciaMaxMs) };
        if (tipo === "parada") return { tipo, ms: Math.floor(sortear() * f.paradaMaxMs), aposBytes: bytes() };
        if (tipo === "reset" || tipo === "cortar") return { tipo, aposBytes: bytes() };
        return { tipo };
      }
      x -= f[tipo];
    }
    return { tipo: "normal" };
  }

  // On 127.0.0.1 and, when the machine has it, on ::1 with the same port: the page's origin is "localhost",
  // which may resolve to either.
  const servidores = [net.createServer({ noDelay: true, allowHalfOpen: true }, aoAceitar)];
  await new Promise((ok, falha) => {
    servidores[0].once("error", falha);
    servidores[0].listen(0, "127.0.0.1", ok);
  });
  const propria = servidores[0].address().port;
  const v6 = net.createServer({ noDelay: true, allowHalfOpen: true }, aoAceitar);
  if (await new Promise((ok) => (v6.once("error", () => ok(false)), v6.listen(propria, "::1", () => ok(true))))) servidores.push(v6);

  return {
    porta: propria,
    origem: `http://localhost:${propria}`,
    apontar(p) {
      porta = p;
    },
    // Random faults on every new connection from now on, drawn from `semente`; null: healthy again (the
    // connections already open keep the fate they were given).
    falhasAleatorias(semente, chances = FALHAS_PADRAO) {
      aleatorio = semente == null ? null : { sortear: gerador(semente), chances: { ...FALHAS_PADRAO, ...chances } };
    },
    // Every connection open now stops passing bytes, for good, without closing; new ones are not touched.
    silenciarAbertas() {
      for (const c of abertas) c.silenciada = true;
      return abertas.size;
    },
    // New connections are refused (reset at once) while true.
    recusar(sim) {
      recusarTudo = sim;
    },
    aceitas: () => aceitas,
    abertas: () => abertas.size,
    async parar() {
      for (const c of [...abertas]) {
        c.cliente.destroy();
        c.servidorDestino.destroy();
      }
      abertas.clear();
      await Promise.all(servidores.map((s) => new Promise((ok) => s.close(() => ok()))));
    },
  };
}
