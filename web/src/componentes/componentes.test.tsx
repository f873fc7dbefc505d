import { describe, expect, it } from "vitest";
import { renderToString } from "react-dom/server";
import { Avatar } from "./avatar";
import { Icone, icones } from "./icones";
import { MarcasDeEntrega } from "./marcas";
import { paletaDosAvatares } from "../formatos";

const NOMES = `conversas arquivo celular ajustes busca nova enviar emoji responder copiar editar lixo mais fechar info fixar
  mudo som check checks relogio figurinha alerta sair cadeado raio teclado grupo recarregar seta voltar baixo qr menos
  mais-zoom baixar play olho salvo local link arroba traduzir cadeadoAberto`.split(/\s+/);

describe("icons", () => {
  it("has the 44 named drawings", () => {
    expect(Object.keys(icones).sort()).toEqual([...NOMES].sort());
    expect(NOMES).toHaveLength(44);
  });

  it("draws info for an unknown name, hidden from assistive technology", () => {
    const html = renderToString(<Icone nome="inexistente" />);
    expect(html).toContain(`d="${icones.info}"`);
    expect(html).toContain('aria-hidden="true"');
    expect(html).toContain('stroke-width="1.7"');
  });
});

describe("avatar", () => {
  it("shows ? on a palette colour for an empty name without picture", () => {
    const html = renderToString(<Avatar nome="  " />);
    expect(html).toContain(">?</span>");
    expect(paletaDosAvatares.some((c) => html.toLowerCase().includes(c.toLowerCase()))).toBe(true);
  });

  it("shows the group icon for a nameless group and initials for a named one", () => {
    expect(renderToString(<Avatar nome="" grupo />)).toContain(`d="${icones.grupo}"`);
    expect(renderToString(<Avatar nome="Turma da Física" grupo />)).toContain(">TF</span>");
  });

  it("shows the picture and the online dot sized to at least 10 px", () => {
    const html = renderToString(<Avatar nome="Ana" url="https://x.io/a.jpg" tamanho={30} online />);
    expect(html).toContain('src="https://x.io/a.jpg"');
    expect(html).toMatch(/avatar-online" style="width:10px;height:10px/);
  });
});

describe("delivery ticks", () => {
  it.each([
    ["PENDING", "tick tick-espera", icones.relogio],
    ["FAILED", "tick tick-falha", icones.alerta],
    ["SENT", "tick", icones.check],
    ["DELIVERED", "tick", icones.checks],
    ["READ", "tick tick-lida", icones.checks],
  ] as const)("%s", (estado, classe, d) => {
    const html = renderToString(<MarcasDeEntrega estado={estado} />);
    expect(html).toContain(`class="${classe}"`);
    expect(html).toContain(`d="${d}"`);
  });
});
