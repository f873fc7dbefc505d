// The bubbles' shadows as pictures: read from the computed box-shadow, and drawn as box-shadow draws them.
import { expect, test } from "vitest";
import { RAIO, RAIO_DO_COMPOSITOR, lerSombras, margemDe, pixelsDaSombra } from "./sombrasDasBolhas";

test.each([
  ["computed (hex)", "0 1px 1px #1428460f, 0 3px 10px #1428460f", [[0, 1, 1, 0, [20, 40, 70, 15 / 255]], [0, 3, 10, 0, [20, 40, 70, 15 / 255]]]],
  ["rgba", "0 4px 18px rgba(78, 151, 212, 0.28)", [[0, 4, 18, 0, [78, 151, 212, 0.28]]]],
  ["colour first, spread, inset left out", "rgb(0 0 0 / 50%) 2px 3px 4px 5px, inset 0 1px 0 #fff", [[2, 3, 4, 5, [0, 0, 0, 0.5]]]],
  ["none", "none", []],
])("reads a shadow list: %s", (_, texto, esperado) => {
  expect(lerSombras(texto).map((c) => [c.x, c.y, c.desfoque, c.espalhamento, c.cor])).toEqual(esperado);
});

const preta = { x: 0, y: 0, desfoque: 10, espalhamento: 0, cor: [0, 0, 0, 1] as [number, number, number, number] };

function ler(camadas: Parameters<typeof pixelsDaSombra>[0], raios = [RAIO, RAIO, RAIO, RAIO]) {
  const { rgba, lado } = pixelsDaSombra(camadas, raios, 1);
  const m = margemDe(camadas);
  // (x, y) from the bubble's top left corner, in pixels
  return { lado, m, px: (x: number, y: number) => Array.from(rgba.slice(((m + y) * lado + m + x) * 4, ((m + y) * lado + m + x) * 4 + 4)) };
}

test("the picture is a blurred shadow of the bubble's shape, cut out where the bubble lies", () => {
  const { px, lado, m } = ler([preta]);
  expect(lado).toBe(2 * RAIO + 2 + 2 * m);
  expect(px(19, 19)[3]).toBe(0); // inside the bubble
  expect(px(7, 7)[3]).toBe(0); // inside its rounded corner
  expect(px(2, 2)[3]).toBeGreaterThan(40); // outside the rounded corner, within the square
  // Just outside the middle of a side, about a Gaussian edge of deviation 5 px: 1 - Φ(0.5 / 5) ≈ 0.46 (less, as the
  // side curves away into the corners).
  expect(px(-1, 19)[3]).toBeGreaterThan(0.38 * 255);
  expect(px(-1, 19)[3]).toBeLessThan(0.48 * 255);
  expect(px(-1, 19)).toEqual(px(38, 19)); // no offset: the same on both sides
  expect(px(-m, 19)[3]).toBeLessThan(2); // the margin holds the whole blur
  expect(px(-1, 19).slice(0, 3)).toEqual([0, 0, 0]);
  // Beside the rounded corner the shadow is lighter than beside the straight side.
  expect(px(-1, 0)[3]).toBeLessThan(px(-1, 19)[3]);
});

test("an offset shadow lies below, and a sharper corner reaches closer to the corner", () => {
  const { px } = ler([{ ...preta, y: 4 }]);
  expect(px(19, 38)[3]).toBeGreaterThan(px(19, -1)[3] + 40);
  const redondo = ler([preta]).px(0, -1)[3];
  const inicio = ler([preta], [6, RAIO, RAIO, RAIO]).px(0, -1)[3];
  expect(inicio).toBeGreaterThan(redondo);
});

test("two shadows are laid one over the other as box-shadow lays them, the first on top", () => {
  const azul = { ...preta, desfoque: 18, cor: [0, 0, 255, 0.5] as [number, number, number, number] };
  const vermelha = { ...preta, desfoque: 2, cor: [255, 0, 0, 1] as [number, number, number, number] };
  const [r, , b, a] = ler([vermelha, azul]).px(-1, 19);
  expect(r).toBeGreaterThan(b); // the sharp red one, on top, dominates right at the edge
  expect(a).toBeGreaterThan(ler([vermelha]).px(-1, 19)[3]);
});

test("the composer's rounder bar gets a square of its own radius, cut out over its rounder corners", () => {
  const r = RAIO_DO_COMPOSITOR;
  const { px, lado, m } = ler([preta], [r, r, r, r]);
  expect(lado).toBe(2 * r + 2 + 2 * m);
  expect(px(8, 8)[3]).toBe(0); // inside its corner
  expect(px(5, 5)[3]).toBeGreaterThan(40); // outside it, where a bubble's tighter corner partly covers the pixel
  expect(px(5, 5)[3]).toBeGreaterThan(ler([preta]).px(5, 5)[3] + 20);
  expect(px(-1, r + 1)).toEqual(px(2 * r + 2, r + 1));
});
