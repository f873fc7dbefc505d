// The polite announcement of a message that someone else sends while the conversation is open. The messages
// already there when it opens (its first load) are not announced; in a conversation that opened empty, a first
// message counts when it was written after the opening. The text goes both to the view's live region and to the
// shell's announcement.
import { useEffect, useRef, useState } from "react";
import { horaCurta, nomeDaMensagem, previaDaMensagem } from "../../formatos";
import type { Mensagem } from "../../nativo";
import { anunciar } from "../../estado/anunciar";

export interface Anuncio {
  vez: number;
  texto: string;
}

const chaveDe = (m: Mensagem) => String(m.key ?? m.id ?? "");

export function ultimaDeOutros(mensagens: readonly Mensagem[], eu: string): Mensagem | null {
  for (let i = mensagens.length - 1; i >= 0; i--) {
    const m = mensagens[i];
    if (m.senderId !== eu && m.type !== "SYSTEM" && !m.deleted) return m;
  }
  return null;
}

// `aoVivo` false: the messages are a window that let the newest go (the reader is far up a long history): its
// last message is no arrival, and the conversation's own last message (`ultimaDaConversa`) is announced instead
// when it is someone else's new one; when the window comes back to the newest, its last one is taken as seen.
export function useAnuncioDeChegada(
  mensagens: readonly Mensagem[],
  eu: string,
  aoVivo = true,
  ultimaDaConversa: Mensagem | null = null,
): Anuncio | null {
  const abertaEm = useRef(Date.now());
  const vista = useRef<string | null | undefined>(undefined); // undefined: nothing loaded yet
  const voltou = useRef(false);
  const [anuncio, setAnuncio] = useState<Anuncio | null>(null);
  const dizer = (m: Mensagem) => {
    const texto = nomeDaMensagem({ minha: false, remetente: m.senderName, texto: previaDaMensagem(m, eu), hora: horaCurta(m.createdAt) });
    setAnuncio((a) => ({ vez: (a?.vez ?? 0) + 1, texto }));
    anunciar(texto);
  };
  useEffect(() => {
    if (!aoVivo) {
      voltou.current = vista.current !== undefined;
      const m = ultimaDaConversa && ultimaDeOutros([ultimaDaConversa], eu);
      if (!m || vista.current === undefined || chaveDe(m) === vista.current) return;
      vista.current = chaveDe(m);
      dizer(m);
      return;
    }
    if (voltou.current) {
      voltou.current = false;
      const m = ultimaDeOutros(mensagens, eu);
      vista.current = m ? chaveDe(m) : null;
      return;
    }
    if (vista.current === undefined && !mensagens.length) return;
    const m = ultimaDeOutros(mensagens, eu);
    const chave = m ? chaveDe(m) : null;
    const primeira = vista.current === undefined;
    if (chave === vista.current) return;
    vista.current = chave;
    if (!m || (primeira && !(Date.parse(String(m.createdAt)) >= abertaEm.current))) return;
    dizer(m);
  }, [mensagens, eu, aoVivo, ultimaDaConversa]); // eslint-disable-line react-hooks/exhaustive-deps
  return anuncio;
}
