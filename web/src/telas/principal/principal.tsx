// `principal`: the signed-in layout. It owns the loaded conversations, the archived view, the info-panel switch,
// the two dialogs and the keyboard shortcuts; the rail, the list, the conversation and the panel sit in its grid.
import { memo, startTransition, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Aurora } from "../../componentes/aurora";
import { avisar } from "../../estado/avisos";
import { devolverLinhasMudadas, estadoGeral, tomarLinhasMudadas, useGeral } from "../../estado/geral";
import { useGeralQuandoVisivel } from "../../estado/visivel";
import { nativo, type Conversa as RegistroDaConversa } from "../../nativo";
import { textoDoErro } from "../../servico";
import { pedirHistorico } from "../../conta/historicoCelular";
import { Conversa } from "../conversa";
import { Painel } from "../conversa/painel";
import { Ajustes } from "../ajustes";
import { BoasVindas } from "./boasVindas";
import { cargasIniciais } from "./cargasIniciais";
import { entradaDaLista, type EntradaDaLista } from "./entradaDaLista";
import { leituraEspacada, type LeituraEspacada } from "./leituraEspacada";
import { Lista } from "./lista";
import { lerEmPedacos, type LerJanela } from "./listaEmPedacos";
import { mesclarConversas } from "./listaMesclada";
import { contarNaoLidas, vizinha } from "./lista.logica";
import { NovaConversa } from "./novaConversa";
import { acaoDoTeclado, ehCampoDeTexto } from "./teclado";
import { Trilho } from "./trilho";
import "./principal.css";

// The stored conversations: the whole list once, then after every change of `versaoConversas` only the
// conversations the changes named (the whole list again when a change named none); spaced out in a burst of
// changes, and while the page is hidden once it shows again. A failed read keeps the list shown and its
// changes for the next read. The whole list is read in windows (listaEmPedacos.ts): the first one is drawn at
// once, and the rest, while it comes, as transitions; a whole list read again is drawn when complete. Typing
// and clicks go first.
// The list keeps compact entries (the store leaves out what no row shows, entradaDaLista.ts the rest); the open
// conversation's whole entry is read on its own: when it is opened, and after a read that its change named (or
// a whole list read again).
const ESPACO_MS = 1000;

type Leitura = { todas: EntradaDaLista[] } | { pedidas: ReadonlySet<string>; lidas: EntradaDaLista[] } | null;

interface Conversas {
  lista: EntradaDaLista[];
  // The open conversation's whole entry: null while none is open, or it is not stored (yet).
  aberta: RegistroDaConversa | null;
}

const compactas = (lidas: unknown) => (Array.isArray(lidas) ? lidas.map(entradaDaLista) : lidas) as EntradaDaLista[];
const lerJanela: LerJanela<EntradaDaLista> = async (limite, apos) =>
  compactas(await nativo.banco.janelaDaLista(limite, apos));

function useConversas(aberta: string | null): Conversas {
  const versao = useGeralQuandoVisivel((e) => e.versaoConversas);
  const [conversas, setConversas] = useState<EntradaDaLista[]>([]);
  const [inteira, setInteira] = useState<RegistroDaConversa | null>(null);
  const leitura = useRef<LeituraEspacada | null>(null);

  // Reads the open conversation's whole entry; only the last read asked for is kept.
  const pedidoDaAberta = useRef(0);
  const lerAberta = useCallback(() => {
    const id = estadoGeral.get().aberta;
    const meu = ++pedidoDaAberta.current;
    if (!id) return;
    nativo.banco
      .conversas([id])
      .then((r) => {
        if (meu !== pedidoDaAberta.current || !Array.isArray(r)) return;
        setInteira(r.find((c) => c.id === id) ?? null);
      })
      .catch(() => {});
  }, []);

  useEffect(() => {
    let inteiraLida = false;
    let vivo = true;
    let primeira = true;
    const mostrarParte = (parte: EntradaDaLista[]) => {
      if (!vivo || inteiraLida) return;
      if (primeira) setConversas(parte);
      else startTransition(() => setConversas(parte));
      primeira = false;
    };
    const l = leituraEspacada<Leitura>(
      async () => {
        const mudadas = tomarLinhasMudadas();
        try {
          if (!inteiraLida || mudadas === null) {
            const releitura = inteiraLida;
            const todas = await lerEmPedacos(lerJanela, inteiraLida ? null : mostrarParte, () => vivo);
            inteiraLida = Array.isArray(todas);
            if (inteiraLida && releitura && vivo) lerAberta();
            return inteiraLida ? { todas: todas! } : null;
          }
          if (!mudadas.size) return null;
          const lidas = compactas(await nativo.banco.conversasDaLista([...mudadas]));
          const id = estadoGeral.get().aberta;
          if (id && mudadas.has(id) && vivo) lerAberta();
          return { pedidas: mudadas, lidas };
        } catch (e) {
          devolverLinhasMudadas(inteiraLida ? mudadas : null);
          throw e;
        }
      },
      (r) => {
        if (!r) return;
        if ("todas" in r && primeira) {
          primeira = false;
          setConversas(r.todas);
          return;
        }
        startTransition(() => {
          if ("todas" in r) setConversas(r.todas);
          else if (Array.isArray(r.lidas)) setConversas((atual) => mesclarConversas(atual, r.pedidas, r.lidas));
        });
      },
      ESPACO_MS,
    );
    leitura.current = l;
    return () => {
      vivo = false;
      l.parar();
    };
  }, [lerAberta]);
  useEffect(() => leitura.current?.mudou(), [versao]);
  // A sync run that ended was the burst: what its last pages changed is read without waiting for its turn.
  useEffect(
    () =>
      estadoGeral.subscribe((e, antes) => {
        if (antes.sincronizando && !e.sincronizando) leitura.current?.semEspera();
      }),
    [],
  );

  // A conversation opened: its whole entry is read (again when the one held is another's).
  useEffect(() => {
    if (aberta) lerAberta();
  }, [aberta, lerAberta]);

  // As when the list kept whole entries: the open one is shown while the list holds it.
  const listada = useMemo(() => !!aberta && conversas.some((c) => c.id === aberta), [conversas, aberta]);
  return { lista: conversas, aberta: listada && inteira?.id === aberta ? inteira : null };
}

// The open conversation is drawn again only when its own entry (or the panel switch) changed, not for every
// change of the list around it.
const ConversaAberta = memo(Conversa);

export function Principal() {
  const aberta = useGeral((e) => e.aberta);
  const { lista: conversas, aberta: atual } = useConversas(aberta);
  const [arquivadas, setArquivadas] = useState(false);
  const [painel, setPainel] = useState(false);
  const [novaAberta, setNovaAberta] = useState(false);
  const [ajustesAbertos, setAjustesAbertos] = useState(false);
  const refBusca = useRef<HTMLInputElement>(null);

  useEffect(() => cargasIniciais(), []);

  // Where the keyboard user goes on: the open conversation's composer, else the list's search field.
  const ondeContinua = useCallback(
    () => document.querySelector<HTMLElement>(".compositor-texto") ?? refBusca.current,
    [],
  );
  // Signing in (or starting signed in) leaves the focus on the page itself: put it in the list.
  useEffect(() => {
    if (!document.activeElement || document.activeElement === document.body) ondeContinua()?.focus();
  }, [ondeContinua]);

  const naoLidas = useMemo(() => contarNaoLidas(conversas), [conversas]);
  const painelVisivel = painel && !!atual;

  // The view follows the open conversation when it is archived, unarchived or opened from the other view.
  const arquivadaAtual = atual ? !!atual.isArchived : null;
  useEffect(() => {
    if (arquivadaAtual !== null) setArquivadas(arquivadaAtual);
  }, [aberta, arquivadaAtual]);

  const abrir = useCallback((id: string) => estadoGeral.set({ aberta: id }), []);
  const abrirNova = useCallback(() => setNovaAberta(true), []);
  const alternarArquivadas = useCallback(() => setArquivadas((a) => !a), []);
  const alternarPainel = useCallback(() => setPainel((p) => !p), []);
  // Closing the info panel from inside it gives the focus to the header button that opens it again.
  const fecharPainel = useCallback(() => {
    const dentro = !!document.activeElement?.closest(".painel");
    setPainel(false);
    if (dentro)
      requestAnimationFrame(() => document.querySelector<HTMLElement>(".conversa-topo button[aria-pressed]")?.focus());
  }, []);
  const trazerHistorico = useCallback(() => {
    pedirHistorico().catch((erro) => avisar("erro", textoDoErro(erro)));
  }, []);

  // The key handler reads the latest state through a ref, so it is installed once.
  const atualDoTeclado = useRef({ conversas, aberta, arquivadas, painelVisivel, dialogo: false });
  atualDoTeclado.current = { conversas, aberta, arquivadas, painelVisivel, dialogo: novaAberta || ajustesAbertos };
  useEffect(() => {
    const tecla = (e: KeyboardEvent) => {
      const s = atualDoTeclado.current;
      const acao = acaoDoTeclado(e, {
        dialogoAberto: s.dialogo,
        emCampoDeTexto: ehCampoDeTexto(document.activeElement),
        painelAberto: s.painelVisivel,
        aberta: s.aberta,
      });
      if (!acao) return;
      if (acao !== "fecharPainel" && acao !== "fecharConversa") e.preventDefault();
      switch (acao) {
        case "buscar":
          refBusca.current?.focus();
          refBusca.current?.select();
          break;
        case "nova":
          setNovaAberta(true);
          break;
        case "ajustes":
          setAjustesAbertos(true);
          break;
        case "painel":
          setPainel((p) => !p);
          break;
        case "proxima":
        case "anterior": {
          const id = vizinha(s.conversas, s.aberta, s.arquivadas, acao === "proxima" ? 1 : -1);
          if (id) estadoGeral.set({ aberta: id });
          break;
        }
        case "fecharPainel":
          fecharPainel();
          break;
        case "fecharConversa": {
          // The focus goes to the closed conversation's row once the view has gone.
          const id = s.aberta;
          estadoGeral.set({ aberta: null });
          requestAnimationFrame(() => {
            const linha = document.querySelector<HTMLElement>(`[data-conversa="${CSS.escape(id ?? "")}"]`);
            (linha ?? refBusca.current)?.focus();
          });
          break;
        }
      }
    };
    window.addEventListener("keydown", tecla);
    return () => window.removeEventListener("keydown", tecla);
  }, []);

  return (
    <div className={`principal${painelVisivel ? " com-painel" : ""}`}>
      <Aurora />
      <Trilho
        arquivadas={arquivadas}
        naoLidas={naoLidas}
        aoConversas={() => setArquivadas(false)}
        aoArquivadas={() => setArquivadas(true)}
        aoTrazerHistorico={trazerHistorico}
        aoAjustes={() => setAjustesAbertos(true)}
      />
      <Lista
        conversas={conversas}
        arquivadas={arquivadas}
        alternarArquivadas={alternarArquivadas}
        abrir={abrir}
        nova={abrirNova}
        refBusca={refBusca}
      />
      <main className="coluna-conversa">
        {atual ? (
          <ConversaAberta key={atual.id} conversa={atual} painelAberto={painelVisivel} alternarPainel={alternarPainel} />
        ) : aberta ? null : (
          <BoasVindas aoNovaConversa={abrirNova} />
        )}
      </main>
      {painelVisivel && (
        <aside className="coluna-painel">
          <Painel conversa={atual!} fechar={fecharPainel} />
        </aside>
      )}
      {novaAberta && <NovaConversa fechar={() => setNovaAberta(false)} abrir={abrir} focoAoFechar={ondeContinua} />}
      {ajustesAbertos && <Ajustes fechar={() => setAjustesAbertos(false)} focoAoFechar={ondeContinua} />}
    </div>
  );
}
