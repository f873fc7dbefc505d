// The info panel's business block head: the category and the description.
import { expect, test } from "vitest";
import { renderToString } from "react-dom/server";
import { CategoriaDaEmpresa } from "./painel";

test.each<[string, Record<string, any>, string]>([
  ["category and description", { category: "Padaria", description: "Pães" }, '<p class="painel-texto"><strong>Padaria</strong><br/>Pães</p>'],
  ["description alone, no line break", { description: "Pães" }, '<p class="painel-texto">Pães</p>'],
  ["category alone", { category: "Padaria" }, '<p class="painel-texto"><strong>Padaria</strong></p>'],
  ["neither", { hours: "9h" }, ""],
])("business head: %s", (_n, empresa, html) => expect(renderToString(<CategoriaDaEmpresa empresa={empresa} />)).toBe(html));
