// `ErroDoCofre`: the system keyring (the vault of the native side) refused or failed a call that the session
// needs. Its message is what the page shows: a sentence of ours around the keyring's own words.

export type UsoDoCofre = "ler" | "gravar";

const FRASES: Record<UsoDoCofre, string> = {
  ler: "Não deu para abrir o chaveiro do sistema, onde fica a sua sessão.",
  gravar: "Não deu para guardar a sua sessão no chaveiro do sistema.",
};

export function textoDoErroDoCofre(uso: UsoDoCofre, doSistema: string): string {
  const motivo = doSistema.trim();
  return motivo ? `${FRASES[uso]} Motivo: ${motivo}` : FRASES[uso];
}

export class ErroDoCofre extends Error {
  override name = "ErroDoCofre";
  readonly doSistema: string;

  constructor(uso: UsoDoCofre, falha: unknown) {
    const doSistema = typeof falha === "string" ? falha : falha instanceof Error ? falha.message : String(falha);
    super(textoDoErroDoCofre(uso, doSistema));
    this.doSistema = doSistema;
  }
}

export const ehErroDoCofre = (e: unknown): e is ErroDoCofre => e instanceof ErroDoCofre;
