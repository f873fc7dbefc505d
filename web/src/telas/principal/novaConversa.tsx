// `novaConversa`: the "Nova conversa" dialog: search people and open the direct conversation with one.
import { useEffect, useRef, useState } from "react";
import { Avatar } from "../../componentes/avatar";
import { Girando } from "../../componentes/girando";
import { Icone } from "../../componentes/icones";
import { Modal } from "../../componentes/modal";
import { avisar } from "../../estado/avisos";
import { meuId } from "../../estado/geral";
import type { Usuario } from "../../nativo";
import { servico, textoDoErro } from "../../servico";
import { guardarConversas } from "../../canal/ingestao";
import { criarBuscaDeUsuarios, type EstadoDaBusca } from "./buscaDeUsuarios";

export interface PropsDaNovaConversa {
  fechar: () => void;
  abrir: (id: string) => void;
  focoAoFechar?: () => HTMLElement | null | undefined;
}

export function NovaConversa({ fechar, abrir, focoAoFechar }: PropsDaNovaConversa) {
  const [texto, setTexto] = useState("");
  const [estado, setEstado] = useState<EstadoDaBusca | null>(null);
  const [escolhido, setEscolhido] = useState<string | null>(null);
  const busca = useRef<ReturnType<typeof criarBuscaDeUsuarios> | null>(null);
  const vivo = useRef(true);
  if (!busca.current) {
    busca.current = criarBuscaDeUsuarios({ buscar: servico.buscarUsuarios, eu: meuId, aoMudar: setEstado });
  }
  useEffect(
    () => () => {
      vivo.current = false;
      busca.current?.encerrar();
    },
    [],
  );

  const e = estado ?? busca.current.estado();

  const escolher = async (u: Usuario) => {
    setEscolhido(u.id);
    try {
      const conversa = await servico.conversas.direta(u.id);
      await guardarConversas([conversa]);
      if (!vivo.current) return;
      abrir(conversa.id);
      fechar();
    } catch (erro) {
      avisar("erro", textoDoErro(erro));
      if (vivo.current) setEscolhido(null);
    }
  };

  return (
    <Modal titulo="Nova conversa" fechar={fechar} classe="nova-conversa" focoAoFechar={focoAoFechar}>
      <label className="nc-busca">
        <Icone nome="busca" tamanho={17} />
        <input
          type="text"
          autoFocus
          spellCheck={false}
          autoComplete="off"
          placeholder="Nome, @usuário, e-mail ou telefone"
          aria-label="Nome, @usuário, e-mail ou telefone"
          value={texto}
          onChange={(ev) => {
            setTexto(ev.target.value);
            busca.current!.digitar(ev.target.value);
          }}
        />
        {e.buscando && <Girando pequeno />}
      </label>
      <div className="nc-resultados">
        {e.dica ? (
          <p className="nc-dica">
            <Icone nome="arroba" tamanho={18} />
            Procure pelo nome, pelo @usuário ou pelo telefone completo com DDD.
          </p>
        ) : e.nadaEncontrado ? (
          <p className="nc-dica">{`Ninguém encontrado com “${e.termo}”.`}</p>
        ) : (
          e.resultados.map((u) => (
            <button
              key={u.id}
              type="button"
              className="nc-pessoa"
              disabled={escolhido !== null}
              onClick={() => void escolher(u)}
            >
              <Avatar nome={u.name} url={u.avatarUrl} tamanho={42} />
              <span className="nc-nomes">
                <span className="nc-nome">{u.name}</span>
                {u.username && <span className="nc-usuario">@{u.username}</span>}
              </span>
              {escolhido === u.id ? <Girando pequeno /> : <Icone nome="seta" tamanho={18} />}
            </button>
          ))
        )}
      </div>
    </Modal>
  );
}
