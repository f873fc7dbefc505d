// The spoiler cover and the view-once control as the bubbles draw them.
import { describe, expect, test } from "vitest";
import { renderToString } from "react-dom/server";
import { SpoilerMidia } from "./capaDeSpoiler";
import { UmaVez } from "./controleUmaVez";
import { revelarSpoiler } from "./spoiler";

describe("spoiler cover", () => {
  test("covers the grid until revealed, and the reveal holds for that key", () => {
    const grade = <div className="anexos">grade</div>;
    const coberta = renderToString(<SpoilerMidia chave="k1">{grade}</SpoilerMidia>);
    expect(coberta).toContain('class="spoiler-midia"');
    expect(coberta).toContain('title="Mostrar"');
    expect(coberta).toContain('class="spoiler-borrao"');
    expect(coberta).toContain("Toque para ver");
    revelarSpoiler("k1");
    expect(renderToString(<SpoilerMidia chave="k1">{grade}</SpoilerMidia>)).toBe('<div class="anexos">grade</div>');
    expect(renderToString(<SpoilerMidia chave="k2">{grade}</SpoilerMidia>)).toContain("Toque para ver");
  });
});

describe("view-once control", () => {
  test.each([
    [{ key: "a", id: 5, senderId: "x", type: "IMAGE", attachments: [{}] }, 'class="uma-vez pode"', false, "Foto · Toque para ver"],
    [{ key: "b", id: 5, senderId: "eu", type: "VIDEO", attachments: [{}] }, 'class="uma-vez"', true, "Vídeo de visualização única"],
    [{ key: "c", senderId: "x", type: "IMAGE", attachments: [] }, 'class="uma-vez"', true, "Não está mais disponível"],
  ])("%j", (m, classe, desativado, rotulo) => {
    const html = renderToString(<UmaVez mensagem={m} eu="eu" />);
    expect(html).toContain(classe);
    expect(html.includes("disabled")).toBe(desativado);
    expect(html).toContain(rotulo);
    expect(html).toContain('<span class="uma-vez-circulo">1</span>');
  });
});
