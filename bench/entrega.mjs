// Messages that must arrive and leave across a fault, in the real window against the local service. For each
// scenario: messages lost, duplicated, out of order and stuck once things settle, and the time from the end of
// the fault to everything converged ("—" when it did not within 30 s). When QUORLA_ANTES names an earlier test
// build (which takes the option naming the service's origin), that build runs the same scenarios in the same run.
//   sync que falhou:  three messages wait while the channel is down; the reconnect's catch-up answers 500 once;
//   uma vez + texto:  a view-once photo, then a text; the photo's presign held, then let go;
//   arquivo sumido:   a photo whose cached file is gone before its upload, then a text (the photo should fail);
//   sessão esquecida: two texts unsent when a refresh is refused; "perdidas" counts those erased without a word.
// Run: node bench/entrega.mjs (after scripts/construir testes).
import { executavel } from "../tests/e2e/lib/ambiente.js";
import { abrirApp } from "../tests/e2e/lib/app.js";
import { ate } from "../tests/e2e/lib/esperar.js";
import { naJanela } from "../tests/e2e/lib/na_janela.js";
import { iniciarServicoLocal } from "../tests/e2e/lib/servico_local.js";

const LIMITE_MS = 30_000;
const builds = [["agora", executavel]];
if (process.env.QUORLA_ANTES) builds.unshift(["antes", process.env.QUORLA_ANTES]);

const servico = await iniciarServicoLocal();
let app = null;
const j = naJanela(() => ({ app, servico }));

// Polls `medir` until it answers {pronto: true, ...} or the limit passes; answers the last figures and the time.
async function convergir(inicio, medir) {
  for (;;) {
    const m = await medir();
    if (m.pronto) return { ...m, ms: Date.now() - inicio };
    if (Date.now() - inicio > LIMITE_MS) return { ...m, ms: null };
    await j.esperar(100);
  }
}

// Lost, duplicated, out of order and stuck among `enviadas` (pending entries, in the order typed) on the service.
async function contarEnvio(enviadas, { falhaEsperada = new Set() } = {}) {
  const servidor = await j.noServico("cnv-ana");
  const copias = (m) => servidor.filter((s) => s.clientMessageId === m.clientMessageId);
  const devem = enviadas.filter((m) => !falhaEsperada.has(m.clientMessageId));
  const chegaram = devem.filter((m) => copias(m).length > 0);
  const ids = chegaram.map((m) => copias(m)[0].id);
  const pendentes = await j.comando("pendentes");
  const presas = pendentes.filter((p) => enviadas.some((m) => m.key === p.key) && !(falhaEsperada.has(p.clientMessageId) && p.localStatus === "FAILED"));
  return {
    perdidas: devem.length - chegaram.length,
    duplicadas: devem.reduce((n, m) => n + Math.max(0, copias(m).length - 1), 0),
    foraDeOrdem: ids.filter((id, i) => i > 0 && id < ids[i - 1]).length,
    presas: presas.length,
  };
}

const cenarios = {
  async "sync que falhou"() {
    const { ultimas } = await servico.controle("POST", "acumulo", { conversas: 1, mensagens: 3 });
    await j.regra({ acao: "falhar", caminho: "/v1/sync", metodo: "GET", status: 500, code: "INTERNAL" });
    await servico.controle("DELETE", "pedidos");
    await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });
    await ate(async () => (await servico.pedidos()).some((p) => p.caminho === "/v1/sync" && p.status === 500), 30_000, "o sync que falhou");
    return convergir(Date.now(), async () => {
      const guardadas = (await j.guardadas("cnv-acumulo-0").catch(() => [])).map((m) => m.id);
      const ultima = ultimas["cnv-acumulo-0"];
      const esperadas = [ultima - 2, ultima - 1, ultima];
      const perdidas = esperadas.filter((id) => !guardadas.includes(id)).length;
      const ordem = guardadas.filter((id) => esperadas.includes(id));
      return {
        pronto: perdidas === 0, perdidas, duplicadas: ordem.length - new Set(ordem).size,
        foraDeOrdem: ordem.filter((id, i) => i > 0 && id < ordem[i - 1]).length, presas: 0,
      };
    });
  },
  async "uma vez + texto"() {
    await j.abrirConversa("Ana Souza");
    const antes = await j.chavesPendentes();
    await j.regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
    await j.mandarFoto("uma-vez.png", { umaVez: true });
    await j.escrever("Depois da foto única");
    const enviadas = await ate(async () => {
      const p = await j.pendentesDesde(antes);
      return p.length === 2 && p;
    }, 10_000, "as duas pendentes");
    await j.esperar(1000);
    await j.soltarRegras();
    return convergir(Date.now(), async () => {
      const c = await contarEnvio(enviadas);
      return { ...c, pronto: c.perdidas + c.presas === 0 };
    });
  },
  async "arquivo sumido"() {
    await j.abrirConversa("Ana Souza");
    const antes = await j.chavesPendentes();
    await j.regra({ acao: "segurar", caminho: "/v1/media/presign", metodo: "POST" });
    await j.mandarFoto("sem-volta.png");
    await j.escrever("Atrás da foto sem arquivo");
    const enviadas = await ate(async () => {
      const p = await j.pendentesDesde(antes);
      return p.length === 2 && p;
    }, 10_000, "as duas pendentes");
    await j.comando("midia_apagar", { ids: [enviadas[0].envio.arquivos[0].localId] });
    await j.soltarRegras();
    const falhaEsperada = new Set([enviadas[0].clientMessageId]);
    return convergir(Date.now(), async () => {
      const c = await contarEnvio(enviadas, { falhaEsperada });
      return { ...c, pronto: c.perdidas + c.presas === 0 };
    });
  },
  async "sessão esquecida"() {
    await j.abrirConversa("Ana Souza");
    const antes = await j.chavesPendentes();
    await servico.controle("POST", "canal/recusar", { mensagem: "FORA_DO_AR", vezes: 1000 });
    await j.regra({ acao: "segurar", caminho: "/v1/conversations/cnv-ana/messages", metodo: "POST", vezes: null });
    await servico.controle("POST", "canal/derrubar", { usuario: "usr-demo" });
    await ate(async () => (await servico.controle("GET", "estado")).conectados === 0, 10_000, "o canal caído");
    for (const i of [1, 2]) await j.escrever(`Não vai sair ${i}`);
    await ate(async () => (await j.pendentesDesde(antes)).length === 2, 10_000, "os textos pendentes");
    await j.regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 401, code: "UNAUTHENTICATED", vezes: null });
    await servico.controle("POST", "config", { recusasDoCanal: [{ mensagem: "UNAUTHENTICATED", vezes: 1 }] });
    const inicio = Date.now();
    const aviso = await ate(() => j.js("return document.querySelector('.entrar-aviso span')?.textContent ?? false;"), 30_000, "o aviso");
    const contou = aviso.includes("2 mensagens não enviadas foram descartadas.");
    return { perdidas: contou ? 0 : 2, duplicadas: 0, foraDeOrdem: 0, presas: 0, ms: Date.now() - inicio, aviso };
  },
};

const linhas = [];
for (const [nome, binario] of builds) {
  for (const [cenario, rodar] of Object.entries(cenarios)) {
    await servico.controle("POST", "reiniciar");
    await servico.controle("POST", "config", { recusasDoCanal: [] });
    app = await abrirApp({ servico, binario });
    let r;
    try {
      await j.entrar();
      await j.sossegar();
      r = await rodar();
    } catch (e) {
      r = { erro: String(e.message ?? e) };
    } finally {
      await app.fechar().catch(() => {});
      await j.soltarRegras().catch(() => {});
    }
    linhas.push({ build: nome, cenario, ...r });
    const t = r.erro ? `erro: ${r.erro}` :
      `perdidas ${r.perdidas}  duplicadas ${r.duplicadas}  fora de ordem ${r.foraDeOrdem}  presas ${r.presas}  ` +
      `convergência ${r.ms == null ? "—" : `${(r.ms / 1000).toFixed(1)} s`}${r.aviso ? `  aviso "${r.aviso}"` : ""}`;
    console.log(`${nome.padEnd(6)} ${cenario.padEnd(17)} ${t}`);
  }
}
await servico.parar();
