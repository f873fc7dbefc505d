// Start-up, QR pairing and sign-out against the real local service, which plays the phone through its control
// API; the native commands are an in-memory stand-in at the command bridge.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import QRCode from "qrcode";
import { controle, pedidos, regra, soltarRegras } from "../testes/apoio";
import { contaAberta, nativoFalso, nomesChamados, reiniciarNativo } from "../testes/nativoDaConta";
import { ate, dormir } from "../testes/esperas";
import { estadoGeral } from "../estado/geral";
import { servico } from "../servico";
import { gravarSessao, sessaoAtual, type Autenticacao } from "../servico/sessao";
import { criarPareamento, textoDoQr, type Pareamento } from "../telas/entrar/pareamento";
import { comecar, iniciarPagina } from "../inicio";
import { abrirConta, encerrarSessao } from "./conta";

let pareamento: Pareamento | null = null;

beforeEach(async () => {
  await encerrarSessao();
  await controle("POST", "reiniciar");
  await controle("POST", "config", { recusarPlataformas: [] });
  reiniciarNativo();
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  pareamento?.encerrar();
  pareamento = null;
  await soltarRegras();
});

const estado = () => pareamento!.loja.getState();
const inicios = async () => (await pedidos()).filter((p) => p.caminho === "/v1/auth/qr/start");

describe("pairing", () => {
  test("the approved code's key, the session and the user are stored, and the account opens and synchronises", async () => {
    const desenho = vi.spyOn(QRCode, "toDataURL");
    await regra({ acao: "falhar", caminho: "/v1/auth/qr/poll", status: 404, code: "NOT_FOUND" });
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    const primeira = estado().resposta!;
    expect(estado().imagem).toMatch(/^data:image\/png;base64,/);
    expect(desenho).toHaveBeenLastCalledWith(textoDoQr(primeira.qr, nativoFalso.chaves[0]), {
      errorCorrectionLevel: "M", margin: 0, width: 520, color: { dark: "#0d1622", light: "#ffffff" },
    });

    // The first poll answers 404: a new code with a new key, not counted as a regeneration.
    await ate(() => estado().resposta !== primeira && estado().imagem !== null, 6000, "o novo código");
    const segunda = estado().resposta!;
    expect(nativoFalso.chaves).toHaveLength(2);
    expect(desenho).toHaveBeenLastCalledWith(textoDoQr(segunda.qr, nativoFalso.chaves[1]), expect.anything());
    expect(estado().regeneracoes).toBe(0);
    expect((await inicios()).map((p) => p.corpo)).toEqual(Array(2).fill({
      device: { deviceId: "aparelho-de-teste", deviceName: "Computador de teste", platform: "desktop" },
    }));

    await controle("POST", "pareamentos/aprovar", { pairingId: segunda.pairingId, chave: nativoFalso.chaves[1] });
    await ate(() => estadoGeral.get().fase === "pronto", 6000, "a fase pronto");
    expect(estado().entrando).toBe(true);
    expect(estadoGeral.get().eu?.id).toBe("usr-demo");
    expect(JSON.parse(nativoFalso.cofre.get("sessao")!)).toEqual(sessaoAtual());
    expect(nativoFalso.cofre.get("historico.usr-demo")).toBe(nativoFalso.chaves[1]);
    expect(JSON.parse(contaAberta().estado.get("eu")!).id).toBe("usr-demo");

    await ate(() => estadoGeral.get().conexao === "conectado", 6000, "o canal");
    await ate(() => contaAberta().mensagens.size === 14 && !estadoGeral.get().sincronizando, 6000, "a sincronia");
    expect(contaAberta().conversas.size).toBe(5);
    expect(contaAberta().estado.get("cursor")).toMatch(/^s\d+$/);
    expect(nomesChamados()).toContain("midia_faxina");
    expect(estadoGeral.get().historico).toBe("esperando");
  }, 20_000);

  test("a start refused with VALIDATION_ERROR is made once more as web", async () => {
    await controle("POST", "config", { recusarPlataformas: ["desktop"] });
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    expect((await inicios()).map((p) => p.corpo.device.platform)).toEqual(["desktop", "web"]);
    expect(estado().resposta?.pairingId).toBeTruthy();
    expect(estado().erro).toBeNull();
  });

  test("any other failure shows its text, a native failure the fallback", async () => {
    await regra({ acao: "falhar", caminho: "/v1/auth/qr/start", status: 429, code: "RATE_LIMITED" });
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    expect(estado().erro).toBe("Muitas tentativas seguidas. Espere um pouco.");
    nativoFalso.falhar.set("nova_chave_historico", "O sorteio falhou");
    await pareamento.gerarQr();
    expect(estado().erro).toBe("Não deu para gerar o QR Code.");
    expect(estado().imagem).toBeNull();
  });

  test("five expiries regenerate the code, the sixth pauses; a click brings one more code", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    for (let i = 1; i <= 6; i++) {
      const r = estado().resposta!;
      await controle("POST", "pareamentos/expirar", { pairingId: r.pairingId });
      await vi.advanceTimersByTimeAsync(2000);
      await ate(() => estado().regeneracoes === i && (i > 5 || (estado().resposta !== r && !!estado().imagem)));
    }
    expect(estado().pausado).toBe(true);
    expect(await inicios()).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(10_000);
    expect((await pedidos()).filter((p) => p.caminho === "/v1/auth/qr/poll")).toHaveLength(6); // paused: no polls

    await pareamento.gerarQr();
    expect(estado().pausado).toBe(false);
    await controle("POST", "pareamentos/expirar", { pairingId: estado().resposta!.pairingId });
    await vi.advanceTimersByTimeAsync(2000);
    await ate(() => estado().pausado);
    expect(await inicios()).toHaveLength(7);
  }, 20_000);

  test("a poll answered after the screen closed does nothing", async () => {
    await regra({ acao: "segurar", caminho: "/v1/auth/qr/poll" });
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/auth/qr/poll"), 6000, "a consulta");
    await controle("POST", "pareamentos/aprovar", { chave: nativoFalso.chaves[0] });
    pareamento.encerrar();
    await soltarRegras();
    await ate(async () => (await pedidos()).some((p) => p.caminho === "/v1/auth/qr/poll" && p.status === 200));
    await dormir(300);
    expect(estadoGeral.get().fase).toBe("login");
    expect(nomesChamados()).not.toContain("banco_abrir");
    expect(nativoFalso.cofre.has("sessao")).toBe(false);
  });
});

describe("a keyring that fails", () => {
  const SEM_SERVICO = "The name org.freedesktop.secrets was not provided by any .service files";

  test("at start-up its own words are shown in our sentence, nothing is erased, and trying again enters", async () => {
    const { user, ...resto } = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    nativoFalso.cofre.set("sessao", JSON.stringify({ userId: user.id, ...resto }));
    nativoFalso.falhar.set("cofre_ler", SEM_SERVICO);
    estadoGeral.set({ fase: "iniciando" });
    await comecar();
    expect(estadoGeral.get().fase).toBe("iniciando"); // not the login screen, which would pair over the session
    expect(estadoGeral.get().erroDoCofre).toBe(
      `Não deu para abrir o chaveiro do sistema, onde fica a sua sessão. Motivo: ${SEM_SERVICO}`,
    );
    expect(nomesChamados()).not.toContain("banco_abrir");
    expect(nativoFalso.cofre.has("sessao")).toBe(true);

    nativoFalso.falhar.delete("cofre_ler"); // the service is there now
    await comecar();
    expect([estadoGeral.get().fase, estadoGeral.get().erroDoCofre, estadoGeral.get().eu?.id]).toEqual(["pronto", null, "usr-demo"]);
  });

  test("after an approval its error is shown with the approval kept; trying again stores the session and enters", async () => {
    pareamento = criarPareamento();
    await pareamento.gerarQr();
    const r = estado().resposta!;
    nativoFalso.falhar.set("cofre_gravar", "Prompt dismissed");
    await controle("POST", "pareamentos/aprovar", { pairingId: r.pairingId, chave: nativoFalso.chaves[0] });
    await ate(() => estado().erro !== null, 6000, "o erro");
    expect(estado().erro).toBe("Não deu para guardar a sua sessão no chaveiro do sistema. Motivo: Prompt dismissed");
    expect(estado().entrando).toBe(false);
    // Nothing of the session is in memory or in the vault, and no store was opened for it.
    expect([sessaoAtual(), nativoFalso.cofre.has("sessao"), nomesChamados().includes("banco_abrir")]).toEqual([null, false, false]);

    nativoFalso.falhar.delete("cofre_gravar");
    await pareamento.tentarDeNovo();
    expect(estadoGeral.get().fase).toBe("pronto");
    expect(JSON.parse(nativoFalso.cofre.get("sessao")!)).toEqual(sessaoAtual());
    expect(nativoFalso.cofre.get("historico.usr-demo")).toBe(nativoFalso.chaves[0]);
    expect(nativoFalso.chaves).toHaveLength(1); // the same approval, no new code
  }, 20_000);
});

describe("start-up", () => {
  const guardarSessao = async (c: Record<string, unknown> = {}) => {
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste", ...c });
    const { user, ...resto } = auth;
    nativoFalso.cofre.set("sessao", JSON.stringify({ userId: user.id, ...resto }));
    return auth;
  };
  const comUsuarioGuardado = (eu: unknown) => {
    nativoFalso.contas.set("usr-demo", { conversas: new Map(), mensagens: new Map(), estado: new Map([["eu", JSON.stringify(eu)]]) });
  };

  test("without a stored session the login screen shows and no store opens", async () => {
    estadoGeral.set({ fase: "iniciando" });
    await iniciarPagina();
    expect(estadoGeral.get().fase).toBe("login");
    expect(nomesChamados()).not.toContain("banco_abrir");
    expect(nomesChamados()).toContain("cofre_ler");
  });

  test("a stored session and user enter without asking the service first; the user is refreshed afterwards", async () => {
    await guardarSessao();
    comUsuarioGuardado({ id: "usr-demo", name: "Nome antigo" });
    await regra({ acao: "segurar", caminho: "/v1/me" });
    await iniciarPagina(); // while the service holds /v1/me
    expect(estadoGeral.get().fase).toBe("pronto");
    expect(estadoGeral.get().eu?.name).toBe("Nome antigo");
    await soltarRegras();
    await ate(() => estadoGeral.get().eu?.name === "Você Demo");
    expect(JSON.parse(contaAberta().estado.get("eu")!).name).toBe("Você Demo");
  });

  test("a stored user of another id is asked from the service before entering", async () => {
    await guardarSessao();
    comUsuarioGuardado({ id: "usr-outro", name: "Outro" });
    await controle("DELETE", "pedidos");
    await iniciarPagina();
    expect(estadoGeral.get().fase).toBe("pronto");
    expect((await pedidos())[0].caminho).toBe("/v1/me");
    expect(estadoGeral.get().eu?.id).toBe("usr-demo");
  });

  test("without a stored user and without the service the login screen shows and the session stays", async () => {
    await guardarSessao();
    await regra({ acao: "falhar", caminho: "/v1/me", status: 503, vezes: null });
    await iniciarPagina();
    expect(estadoGeral.get().fase).toBe("login");
    expect(nativoFalso.cofre.has("sessao")).toBe(true);
  });

  // The outbox held these when the service refused the refresh: the notice says what the erased store took along.
  test.each([
    [[], "Sua sessão terminou. Entre de novo."],
    [["PENDING"], "Sua sessão terminou. Entre de novo. 1 mensagem não enviada foi descartada."],
    [["SENDING", "FAILED", "PENDING"], "Sua sessão terminou. Entre de novo. 3 mensagens não enviadas foram descartadas."],
  ])("a refused refresh at start-up with unsent messages %j signs out with the notice %j", async (status, aviso) => {
    await guardarSessao({ vidaSegundos: -10 });
    comUsuarioGuardado({ id: "usr-demo", name: "Você Demo" });
    const { mensagens } = nativoFalso.contas.get("usr-demo")!;
    mensagens.set("usr-demo:recebida", { key: "usr-demo:recebida", id: 7, conversationId: "cnv-ana", localStatus: null });
    status.forEach((localStatus, i) => {
      const key = `usr-demo:local-${i}`;
      mensagens.set(key, { key, id: null, conversationId: "cnv-ana", localStatus, createdAt: `2026-12-01T10:00:0${i}.000Z` });
    });
    await regra({ acao: "falhar", caminho: "/v1/auth/refresh", status: 401, code: "UNAUTHENTICATED", vezes: null });
    await iniciarPagina();
    await ate(() => estadoGeral.get().fase === "login" && nativoFalso.cofre.size === 0, 10_000, "a saída");
    expect(estadoGeral.get().avisoSaida).toBe(aviso);
    expect(nativoFalso.contas.has("usr-demo")).toBe(false);
  });

  test("a session revoked meanwhile signs out at start-up with its notice", async () => {
    await guardarSessao({ vidaSegundos: -10 });
    comUsuarioGuardado({ id: "usr-demo", name: "Você Demo" });
    await controle("POST", "sessoes/revogar", { usuario: "usr-demo" });
    await iniciarPagina();
    await ate(() => estadoGeral.get().fase === "login");
    expect(estadoGeral.get().avisoSaida).toBe("Este computador foi desconectado pelo celular.");
    expect(nativoFalso.contas.has("usr-demo")).toBe(false);
  });
});

describe("opening the account", () => {
  test("the catch-up's first page is asked for before the signed-in screen shows, which does not wait for its answer", async () => {
    await regra({ acao: "segurar", caminho: "/v1/sync", ms: 2000 });
    const pedidasDoSync = vi.spyOn(servico, "sync");
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    await gravarSessao(auth);
    let pedidasAoMostrar = -1;
    const parar = estadoGeral.subscribe((e, antes) => {
      if (e.fase === "pronto" && antes.fase !== "pronto") pedidasAoMostrar = pedidasDoSync.mock.calls.length;
    });
    const inicio = Date.now();
    await abrirConta(auth.user);
    parar();
    expect(estadoGeral.get().fase).toBe("pronto");
    expect(pedidasAoMostrar).toBe(1);
    expect(Date.now() - inicio).toBeLessThan(1500);
  });
});

describe("sign-out", () => {
  test("a chosen sign-out tells the service, then deletes the store, the history key and the session, and sets the badge to 0", async () => {
    const auth = await controle<Autenticacao>("POST", "sessoes", { deviceId: "aparelho-de-teste" });
    const { user, ...resto } = auth;
    nativoFalso.cofre.set("sessao", JSON.stringify({ userId: user.id, ...resto }));
    nativoFalso.cofre.set("historico.usr-demo", "k".repeat(43));
    await iniciarPagina();
    await ate(() => estadoGeral.get().conexao === "conectado" && !estadoGeral.get().sincronizando);
    estadoGeral.set({ aberta: "cnv-ana" });
    nativoFalso.chamadas.length = 0;

    await encerrarSessao(null, true);
    expect((await pedidos()).some((p) => p.caminho === "/v1/auth/logout" && p.status === 204)).toBe(true);
    const ordem = nativoFalso.chamadas
      .filter(([n, a]) => n === "banco_apagar" || n === "cofre_apagar" || n === "selo")
      .map(([n, a]) => `${n} ${a.usuario ?? a.nome ?? a.total}`);
    expect(ordem).toEqual(["banco_apagar usr-demo", "cofre_apagar historico.usr-demo", "cofre_apagar sessao", "selo 0"]);
    const e = estadoGeral.get();
    expect([e.fase, e.eu, e.aberta, e.avisoSaida, e.historico, e.conexao]).toEqual(["login", null, null, null, "nada", "desconectado"]);
    expect(nativoFalso.cofre.size).toBe(0);
    expect(nativoFalso.contas.size).toBe(0);
    expect(sessaoAtual()).toBeNull();
  });

  test("a sign-out without a session still stops everything and shows the notice", async () => {
    await encerrarSessao("Sua sessão terminou. Entre de novo.");
    expect(nomesChamados()).toEqual(["cofre_apagar", "selo"]);
    expect(estadoGeral.get().avisoSaida).toBe("Sua sessão terminou. Entre de novo.");
    expect((await pedidos()).some((p) => p.caminho === "/v1/auth/logout")).toBe(false);
  });
});
