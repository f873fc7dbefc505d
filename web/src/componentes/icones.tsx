// The icons the toasts use, drawn on a 24-unit grid with round strokes.
const CAMINHOS = {
  alerta: "M12 3 2 21h20L12 3zm0 6v5m0 3.5v.5",
  check: "M4 12.5 9.5 18 20 6",
  info: "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 9v6m0-10v.5",
} as const;

export type NomeDoIcone = keyof typeof CAMINHOS;

export function Icone({ nome, tamanho = 20, traco = 1.8 }: { nome: NomeDoIcone; tamanho?: number; traco?: number }) {
  return (
    <svg
      width={tamanho}
      height={tamanho}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={traco}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={CAMINHOS[nome]} />
    </svg>
  );
}
