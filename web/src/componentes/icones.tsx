// `icones`: the page's line drawings on a 24-unit grid, stroked in the current text colour, and the `Icone`
// component that draws one of them ("info" for an unknown name).

// A circle as a path, so that every icon is a single path.
const o = (cx: number, cy: number, r: number) => `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;

export const icones = {
  conversas: "M21 11.5a8.5 8.5 0 0 1-12.4 7.6L3 21l1.9-5.4A8.5 8.5 0 1 1 21 11.5z",
  arquivo: "M3 4h18v4H3zM5 8v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V8M10 12h4",
  celular: "M8 2h8a2 2 0 0 1 2 2v16a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2zM11 18h2",
  ajustes: `M4 6h9M19 6h1M4 12h3M13 12h7M4 18h11M19 18h1${o(16, 6, 2.5)}${o(10, 12, 2.5)}${o(17, 18, 2)}`,
  busca: `${o(11, 11, 7)}M20 20l-4-4`,
  nova: "M12 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-6M18.5 2.5a2.1 2.1 0 0 1 3 3L12 15l-4 1 1-4z",
  enviar: "M22 2 11 13M22 2l-7 20-4-9-9-4z",
  emoji: `${o(12, 12, 10)}M8 14s1.5 2 4 2 4-2 4-2M9 9h.01M15 9h.01`,
  responder: "M9 17l-5-5 5-5M4 12h11a5 5 0 0 1 5 5v2",
  copiar: "M9 9h11v11H9zM5 15H4V4h11v1",
  editar: "M17 3a2.8 2.8 0 0 1 4 4L7.5 20.5 2 22l1.5-5.5z",
  lixo: "M3 6h18M8 6V4h8v2M19 6l-1 14a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2L5 6M10 11v6M14 11v6",
  mais: "M12 5v14M5 12h14",
  fechar: "M18 6 6 18M6 6l12 12",
  info: `${o(12, 12, 10)}M12 11v6M12 7v.5`,
  fixar: "M9 3h6M10 3v6l-4 4v2h12v-2l-4-4V3M12 15v6",
  mudo: "M11 5 6 9H2v6h4l5 4zM23 9l-6 6M17 9l6 6",
  som: "M11 5 6 9H2v6h4l5 4zM15.5 8.5a5 5 0 0 1 0 7M19 5a10 10 0 0 1 0 14",
  check: "M4 12.5 9.5 18 20 6",
  checks: "M2 12.5l5 5L17 7M12 16.5l1 1L23 7",
  relogio: `${o(12, 12, 9)}M12 7v5l3 2`,
  figurinha: "M21 12V6a3 3 0 0 0-3-3H6a3 3 0 0 0-3 3v12a3 3 0 0 0 3 3h6zM21 12h-5a4 4 0 0 0-4 4v5",
  alerta: "M12 3 2 21h20L12 3zm0 6v5m0 3.5v.5",
  sair: "M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4M16 17l5-5-5-5M21 12H9",
  cadeado: "M5 11h14v10H5zM8 11V7a4 4 0 0 1 8 0v4",
  raio: "M13 2 3 14h9l-1 8 10-12h-9z",
  teclado: "M3 6h18v12H3zM7 10h.01M11 10h.01M15 10h.01M7 14h10",
  grupo: `${o(9, 8, 4)}M2 21v-1a6 6 0 0 1 12 0v1M16 4a4 4 0 0 1 0 8M22 21v-1a6 6 0 0 0-4-5.6`,
  recarregar: "M21 12a9 9 0 1 1-2.6-6.4M21 3v6h-6",
  seta: "M5 12h14M13 6l6 6-6 6",
  voltar: "M19 12H5M11 18l-6-6 6-6",
  baixo: "M12 5v14M6 13l6 6 6-6",
  qr: "M3 3h7v7H3zM14 3h7v7h-7zM3 14h7v7H3zM14 14h3v3h-3zM20 14v.01M14 20h.01M17 17h4v4h-4z",
  menos: `${o(11, 11, 7)}M20 20l-4-4M8 11h6`,
  "mais-zoom": `${o(11, 11, 7)}M20 20l-4-4M8 11h6M11 8v6`,
  baixar: "M12 3v12M7 10l5 5 5-5M4 21h16",
  play: "M7 4v16l13-8z",
  olho: `M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z${o(12, 12, 3)}`,
  salvo: "M6 3h12v18l-6-4-6 4z",
  local: `M12 22s7-6.5 7-12a7 7 0 0 0-14 0c0 5.5 7 12 7 12z${o(12, 10, 2.5)}`,
  link: "M10 14a5 5 0 0 0 7 0l3-3a5 5 0 0 0-7-7l-1 1M14 10a5 5 0 0 0-7 0l-3 3a5 5 0 0 0 7 7l1-1",
  arroba: `${o(12, 12, 4)}M16 8v5a3 3 0 0 0 6 0v-1a10 10 0 1 0-4 8`,
  traduzir: "M4 5h8M8 3v2M6 5c0 4 3 7 6 8M10 5c0 3-3 7-6 8M13 21l4-9 4 9M14.5 18h5",
  cadeadoAberto: "M5 11h14v10H5zM8 11V7a4 4 0 0 1 7.8-1.2",
} as const;

export type NomeDoIcone = keyof typeof icones;

export function Icone({
  nome,
  tamanho = 20,
  traco = 1.7,
  classe,
}: {
  nome: NomeDoIcone | (string & {});
  tamanho?: number;
  traco?: number;
  classe?: string;
}) {
  const d = (icones as Record<string, string>)[nome] ?? icones.info;
  return (
    <svg
      className={classe}
      width={tamanho}
      height={tamanho}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={traco}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={d} />
    </svg>
  );
}
