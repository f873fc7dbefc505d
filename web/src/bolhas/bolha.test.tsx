// What a bubble draws for a few messages whose parts depend on one another (deleted, pending, failed, channel).
import { describe, expect, test } from "vitest";
import { renderToString } from "react-dom/server";
import { Bolha, type PropsDaBolha } from "./bolha";
import { icones } from "../componentes";
import { propsDaBolha } from "../testes/bolhaDeTeste";

const EU = "u-eu";

function desenhar(mensagem: Record<string, any>, extra: Partial<PropsDaBolha> = {}): string {
  const props = propsDaBolha(mensagem, extra);
  return renderToString(<Bolha {...props} />);
}

const texto = (html: string) => html.replace(/<[^>]+>/g, "").replace(/&nbsp;/g, " ");

describe("bubbles", () => {
  test("a deleted message shows only the deletion text and the time", () => {
    const html = desenhar({
      deletedAt: "2026-01-01T10:01:00Z",
      replyTo: { id: 3, senderName: "Bia", preview: "x" },
      reactions: [{ reaction: "👍", count: 2, userIds: [] }],
      meta: { buttons: [{ id: "b", title: "Sim" }] },
      editedAt: "2026-01-01T10:00:30Z",
    });
    expect(html).toContain('class="bolha apagada"');
    expect(texto(html)).toContain("Esta mensagem foi apagada");
    for (const ausente of ["bolha-nome", "bolha-resposta", "reacoes", "bolha-acoes", "botoes-negocio", "editada"]) {
      expect(html).not.toContain(ausente);
    }
    expect(html).toMatch(/class="meta-hora">\d\d:\d\d</);
  });

  test("a pending own message shows the clock and no hover actions", () => {
    const html = desenhar({ id: null, senderId: EU, localStatus: "PENDING" }, { status: "PENDING", podeApagarTodos: true });
    expect(html).toContain("tick-espera");
    expect(html).not.toContain("bolha-acoes");
  });

  test("a failed message has the red border class, the alert tick and both buttons", () => {
    const html = desenhar({ id: null, senderId: EU, localStatus: "FAILED" }, { status: "FAILED" });
    expect(html).toContain('class="bolha falhou"');
    expect(html).toContain("tick-falha");
    expect(texto(html)).toContain("Não foi enviada.Tentar de novoDescartar");
  });

  test("in a channel others' messages show no name but the signature and the view count", () => {
    const html = desenhar({ authorSignature: "Redação", views: 41 }, { canal: true });
    expect(html).not.toContain("bolha-nome");
    expect(texto(html)).toContain("Redação");
    expect(html).toContain('title="Visualizações"');
    expect(texto(html)).toContain("41");
    const minha = desenhar({ senderId: EU }, { canal: true, status: "READ" });
    expect(minha).toContain("tick-lida");
  });

  test("a group start from another member carries the name; own bubbles never", () => {
    expect(desenhar({})).toContain(">Ana</div>");
    expect(desenhar({ senderId: EU })).not.toContain("bolha-nome");
    expect(desenhar({}, { inicio: false })).not.toContain("bolha-nome");
  });

  test("reaction pills: the emoji alone for one, with the count for three", () => {
    const html = desenhar({ reactions: [{ reaction: "👍", count: 1, userIds: [EU] }, { reaction: "🔥", count: 3, userIds: [] }] });
    expect(html).toContain('class="reacao minha">👍</button>');
    expect(html).toContain('class="reacao">🔥 3</button>');
  });

  test("reaction mode SOME without emojis offers no Reagir; ALL does", () => {
    expect(desenhar({}, { reacoes: { mode: "SOME" } })).not.toContain('title="Reagir"');
    expect(desenhar({})).toContain('title="Reagir"');
  });

  test("ten images draw four tiles in the grid of four", () => {
    const attachments = Array.from({ length: 10 }, (_, i) => ({ id: `a${i}`, type: "IMAGE", url: `https://m/${i}.jpg` }));
    const html = desenhar({ type: "IMAGE", content: "", attachments });
    expect(html).toContain('class="anexos anexos-4"');
    expect(html.match(/class="anexo-visual"/g)).toHaveLength(4);
    expect(html).toContain("so-midia");
  });

  test("a GIF sent as video is media-only, muted and looping, with its caption below", () => {
    const html = desenhar({ type: "VIDEO", content: "kkk", meta: { gif: true }, attachments: [{ id: "v", type: "VIDEO", url: "https://m/v.mp4" }] });
    expect(html).toContain('class="bolha so-midia"');
    expect(html).toMatch(/<video[^>]*loop/);
    expect(html).toMatch(/<video[^>]*muted|<video[^>]*autoplay/i);
    expect(texto(html)).toContain("kkk");
  });

  test("a poll without voters draws 0 % bars and the phone note", () => {
    const content = JSON.stringify({ question: "Pizza?", options: [{ id: "a", text: "Sim" }] });
    const html = desenhar({ type: "POLL", content, poll: { voters: 0, votes: [] } });
    expect(html).toContain("width:0%");
    expect(texto(html)).toContain("Votar pelo celular");
  });

  test("hidden spoilers are blocks that do not show as plain text; links and mentions get their classes", () => {
    const html = desenhar({ content: "veja ||final|| e ||outro|| em https://x.example @Ana" }, { mencoes: ["Ana"] });
    expect(html.match(/class="spoiler-texto"/g)).toHaveLength(2);
    expect(html).toContain('href="https://x.example"');
    expect(html).toContain('class="mencao"');
  });

  test("a system line is not a bubble; calls carry their icon", () => {
    const perdida = desenhar({ type: "SYSTEM", content: JSON.stringify({ event: "CALL", value: { type: "VOICE", reason: "MISSED" } }) });
    expect(perdida).toContain("linha-sistema");
    expect(perdida).not.toContain('class="bolha');
    expect(texto(perdida)).toContain("Chamada de voz perdida");
    expect(perdida).toContain(`d="${icones.alerta}"`);
    const evento = desenhar({ type: "SYSTEM", content: JSON.stringify({ event: "GROUP_CREATED", actorName: "Ana" }) });
    expect(evento).not.toContain("<svg");
  });
  test("a very long text is drawn in part, with a way to draw more; a mark-laden name is clamped", () => {
    const longo = "palavra ".repeat(200_000);
    const html = desenhar({ content: longo, senderName: "Ana" + "\u0301".repeat(50000) });
    expect(html.length).toBeLessThan(20_000);
    expect(texto(html)).toContain("Mostrar mais");
    expect(html).toContain("Ana" + "\u0301".repeat(8) + "<");
    expect(texto(desenhar({ content: "curta" }))).not.toContain("Mostrar mais");
  });
});
