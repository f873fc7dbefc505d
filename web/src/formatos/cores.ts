// The two colour hashes: a name colour per user or conversation id, an avatar colour per name.

export const paletaDosNomes = ["#4E97D4", "#E5484D", "#22B35E", "#E0901C", "#8B6CDB", "#14A5B3", "#D0628A", "#5C7CFA"] as const;
export const paletaDosAvatares = ["#5AA0DC", "#F06A6E", "#22C55E", "#F4A648", "#9B7EE0", "#2BB7C2", "#E07A9C"] as const;

export function corDoNome(chave?: string | number | null): string {
  const texto = chave === null || chave === undefined ? "" : String(chave);
  let hash = 0;
  for (const c of texto) hash = (hash * 31 + c.charCodeAt(0)) >>> 0;
  return paletaDosNomes[hash % paletaDosNomes.length];
}

export function corDoAvatar(nome?: string | null): string {
  const texto = (typeof nome === "string" ? nome.trim() : "") || "?";
  let hash = 0;
  for (let i = 0; i < texto.length; i++) hash = (hash * 31 + texto.charCodeAt(i)) % 9973;
  return paletaDosAvatares[hash % paletaDosAvatares.length];
}
