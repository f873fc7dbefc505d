// `painel`: the info panel beside the conversation view: profile, description or bio, the business block, the
// mute, pin and archive switches, the member list and the footer. Changes go to the service and come back through
// the stored conversation.
import { useEffect, useState } from "react";
import { Avatar, Icone, type NomeDoIcone } from "../../componentes";
import { corDoNome, dataCurta, formatarTelefone, vistoPorUltimo } from "../../formatos";
import { useGeral } from "../../estado/geral";
import { avisar } from "../../estado/avisos";
import type { Conversa, Usuario } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { guardarConversas } from "../../canal/ingestao";
import { regiaoDeArraste } from "../../shell";
import { linhasDaEmpresa, membrosOrdenados, participantes } from "./logica";
import "./painel.css";

// The business's category in bold and its description, on a line of its own below a category.
export function CategoriaDaEmpresa({ empresa }: { empresa: Record<string, any> }) {
  if (!empresa.category && !empresa.description) return null;
  return (
    <p className="painel-texto">
      {empresa.category && <strong>{empresa.category}</strong>}
      {empresa.category && empresa.description && <br />}
      {empresa.description}
    </p>
  );
}

export interface PropsDoPainel {
  conversa: Conversa;
  fechar: () => void;
}

interface Chave {
  campo: "isMuted" | "isPinned" | "isArchived";
  ligado: [string, NomeDoIcone, string]; // label, icon, toast after switching it off
  desligado: [string, NomeDoIcone, string]; // label, icon, toast after switching it on
}

const CHAVES: Chave[] = [
  { campo: "isMuted", ligado: ["Ligar notificações", "som", "Notificações ligadas"], desligado: ["Silenciar notificações", "mudo", "Conversa silenciada"] },
  { campo: "isPinned", ligado: ["Desafixar", "fixar", "Conversa desafixada"], desligado: ["Fixar no topo", "fixar", "Conversa fixada no topo"] },
  { campo: "isArchived", ligado: ["Desarquivar", "arquivo", "Conversa desarquivada"], desligado: ["Arquivar conversa", "arquivo", "Conversa arquivada"] },
];

export function Painel({ conversa: c, fechar }: PropsDoPainel) {
  const eu = useGeral((e) => e.eu?.id ?? "");
  const grupal = c.type !== "DIRECT";
  const presenca = useGeral((e) => (!grupal && c.peerId ? e.presenca[c.peerId] : undefined));
  const [perfil, setPerfil] = useState<{ de: string; usuario: Usuario } | null>(null);
  const [ocupado, setOcupado] = useState(false);

  // Fresh group record or peer profile whenever the panel shows another conversation or peer.
  useEffect(() => {
    let valido = true;
    if (grupal) {
      servico.conversas
        .obter(c.id)
        .then((r) => {
          if (valido) return guardarConversas([r]);
        })
        .catch(() => {});
    } else if (c.peerId) {
      const de = `${c.id}|${c.peerId}`;
      servico
        .usuario(c.peerId)
        .then((u) => {
          if (valido) setPerfil({ de, usuario: u });
        })
        .catch(() => {});
    }
    return () => {
      valido = false;
    };
  }, [c.id, c.peerId, grupal]);

  const u: Usuario = perfil && perfil.de === `${c.id}|${c.peerId}` ? perfil.usuario : {};
  const membros: any[] = Array.isArray(c.members) ? c.members : [];

  const alternar = async (k: Chave) => {
    const agora = !c[k.campo];
    setOcupado(true);
    try {
      const r = await servico.conversas.ajustes(c.id, { [k.campo]: agora });
      await guardarConversas([r]);
      avisar("ok", agora ? k.desligado[2] : k.ligado[2]);
    } catch (e) {
      avisar("erro", textoDoErro(e));
    } finally {
      setOcupado(false);
    }
  };

  const visto = presenca?.online
    ? "online agora"
    : (vistoPorUltimo(presenca?.lastSeenAt) ?? vistoPorUltimo(u.lastSeenAt) ?? "");
  const recado = grupal ? c.description : u.bio;
  const empresa = !grupal && u.business && typeof u.business === "object" ? u.business : null;

  return (
    <aside className="painel vidro">
      <header className="painel-topo" {...regiaoDeArraste}>
        <span className="painel-titulo">{grupal ? "Dados do grupo" : "Dados do contato"}</span>
        <button type="button" className="botao-icone" title="Fechar" aria-label="Fechar" onClick={fechar}>
          <Icone nome="fechar" />
        </button>
      </header>
      <div className="painel-corpo">
        <div className="painel-perfil" style={{ ["--brilho" as string]: corDoNome(c.peerId ?? c.id) }}>
          <Avatar nome={c.title} url={c.avatarUrl} tamanho={112} grupo={grupal && !c.avatarUrl} />
          <div className="painel-nome">
            {c.title || "Conversa"}
            {u.businessVerified && (
              <span className="selo-verificado" title="Empresa verificada">
                <Icone nome="check" tamanho={12} traco={2.4} />
              </span>
            )}
          </div>
          {grupal ? (
            <div className="painel-sub">Grupo · {participantes(c.memberCount)}</div>
          ) : (
            <>
              <div className="painel-sub">@{typeof u.username === "string" ? u.username : ""}</div>
              <div className={presenca?.online ? "painel-visto online" : "painel-visto"}>{visto}</div>
            </>
          )}
        </div>

        {typeof recado === "string" && recado && (
          <section className="painel-bloco">
            <h3>{grupal ? "Descrição" : "Recado"}</h3>
            <p className="painel-texto">{recado}</p>
          </section>
        )}

        {empresa && (
          <section className="painel-bloco">
            <h3>Empresa</h3>
            <CategoriaDaEmpresa empresa={empresa} />
            {linhasDaEmpresa(empresa, formatarTelefone).map((l) => (
              <p key={l} className="painel-texto">
                {l}
              </p>
            ))}
          </section>
        )}

        <section className="painel-bloco painel-chaves">
          {CHAVES.map((k) => {
            const [rotulo, icone] = c[k.campo] ? k.ligado : k.desligado;
            return (
              <button
                key={k.campo}
                type="button"
                // Not disabled while the change goes out: a disabled button drops the keyboard focus to the page.
                aria-disabled={ocupado || undefined}
                onClick={() => !ocupado && void alternar(k)}
              >
                <Icone nome={icone} tamanho={18} />
                <span>{rotulo}</span>
              </button>
            );
          })}
        </section>

        {grupal && membros.length > 0 && (
          <section className="painel-bloco">
            <h3>{membros.length} participantes</h3>
            {membrosOrdenados(membros).map((m) => (
              <div key={m.userId} className="painel-membro">
                <Avatar nome={m.user?.name} url={m.user?.avatarUrl} tamanho={36} />
                <span className="membro-textos">
                  <span className="membro-nome">{m.userId === eu ? "Você" : m.user?.name ?? ""}</span>
                  {m.user?.username && <span className="membro-usuario">@{m.user.username}</span>}
                </span>
                {m.role === "OWNER" && <span className="membro-papel">dono</span>}
                {m.role === "ADMIN" && <span className="membro-papel">admin</span>}
              </div>
            ))}
          </section>
        )}

        <footer className="painel-rodape">
          {grupal ? `Criado em ${dataCurta(c.createdAt)}` : "As mensagens ficam guardadas nos seus aparelhos."}
        </footer>
      </div>
    </aside>
  );
}
