// `ajustes`: the settings dialog: profile, privacy, start-up and window, notifications, conversations, application.
import { useEffect, useState, type ReactNode } from "react";
import { Avatar, Girando, Icone, Modal } from "../../componentes";
import { useGeral } from "../../estado/geral";
import { formatarTelefone, teclaComando, teclaOpcao } from "../../formatos";
import { nativo } from "../../nativo";
import { definirIdioma, idiomaDaTraducao, idiomaDoSistema, opcoesDeIdioma, useTraducao } from "../../traducao";
import { BotaoDeAjuste, LinhaDeAjuste } from "./linha";
import { BlocoDePrivacidade } from "./privacidade";
import {
  abrirAjustes, desconectar, explicacaoDaVersao, linhasDeInicializacao, mudarNotificacoes, mudarSom, procurarAgora,
  trazerDoCelular, useAjustes,
} from "./logica";
import "./ajustes.css";

function Secao({ titulo, children }: { titulo: string; children: ReactNode }) {
  return (
    <section className="ajustes-secao">
      <h3>{titulo}</h3>
      {children}
    </section>
  );
}

export function Ajustes({ fechar, focoAoFechar }: { fechar: () => void; focoAoFechar?: () => HTMLElement | null | undefined }) {
  const eu = useGeral((e) => e.eu);
  const estado = useAjustes((e) => e);
  useEffect(() => {
    void abrirAjustes();
  }, []);

  return (
    <Modal titulo="Configurações" fechar={fechar} largura={540} classe="ajustes" focoAoFechar={focoAoFechar}>
      <div className="ajustes-rolagem">
        <section className="ajustes-perfil">
          <Avatar nome={eu?.name} url={eu?.avatarUrl} tamanho={64} />
          <div className="ajustes-perfil-textos">
            <strong>{eu?.name}</strong>
            {eu?.username && <span>@{eu.username}</span>}
            {eu?.phone && <span>{formatarTelefone(eu.phone)}</span>}
          </div>
        </section>
        <p className="ajustes-nota">Para mudar nome e foto, use o app no celular.</p>

        <Secao titulo="Privacidade">
          <BlocoDePrivacidade />
        </Secao>

        <Secao titulo="Inicialização e janela">
          {linhasDeInicializacao(estado, teclaComando === "⌘").map((l) => (
            <LinhaDeAjuste key={l.chave} icone={l.icone} titulo={l.titulo} explicacao={l.explicacao} ligada={l.ligada}
              desativada={l.desativada} mudar={l.mudar} />
          ))}
        </Secao>

        <Secao titulo="Notificações">
          <LinhaDeAjuste icone="info" titulo="Notificações do sistema"
            explicacao="Avisa das mensagens novas quando a janela não está na frente"
            ligada={estado.notificacoes} mudar={mudarNotificacoes} />
          <LinhaDeAjuste icone="som" titulo="Som de mensagem nova"
            explicacao="Toca quando chega mensagem em outra conversa com a janela aberta"
            ligada={estado.som} mudar={mudarSom} />
        </Secao>

        <Secao titulo="Conversas">
          <BotaoDeAjuste icone="celular" titulo="Trazer conversas do celular"
            explicacao="O celular manda de novo o histórico para este computador" fazer={() => void trazerDoCelular()} />
          <LinhaDoIdioma />
          <div className="ajuste">
            <span className="ajuste-icone"><Icone nome="teclado" tamanho={18} /></span>
            <span className="ajuste-textos">
              <strong>Atalhos</strong>
              <span className="ajustes-atalhos">
                <kbd>{teclaComando}K</kbd> buscar · <kbd>{teclaComando}N</kbd> nova conversa · <kbd>{teclaComando}I</kbd>{" "}
                dados · <kbd>{teclaOpcao}↑</kbd>/<kbd>{teclaOpcao}↓</kbd> conversa anterior/próxima · <kbd>Esc</kbd> fechar
              </span>
            </span>
          </div>
        </Secao>

        <Secao titulo="Aplicativo">
          <BotaoDeAjuste icone="recarregar" titulo="Procurar atualização" explicacao={explicacaoDaVersao(estado.versao)}
            desativado={estado.procurando} fazer={() => void procurarAgora()}
            fim={estado.procurando ? <Girando pequeno /> : null} />
          <BotaoDeAjuste icone="sair" classe="perigo" titulo="Desconectar este computador"
            explicacao="Sai da conta aqui e apaga as conversas deste computador" desativado={estado.desconectando}
            fazer={() => void desconectar()} />
          <BotaoDeAjuste icone="fechar" titulo="Fechar o Quorla"
            explicacao="Encerra o app de vez (sem notificações até abrir de novo)"
            fazer={() => void nativo.sair().catch(() => {})} />
        </Secao>
      </div>
    </Modal>
  );
}

// Shown only while the service offers translation; choosing the system language forgets the choice.
function LinhaDoIdioma() {
  const ligada = useTraducao((e) => e.ligada);
  const idiomas = useTraducao((e) => e.idiomas);
  const [idioma, setIdioma] = useState(idiomaDaTraducao);
  if (ligada !== true) return null;
  const sistema = idiomaDoSistema();
  return (
    <div className="ajuste">
      <span className="ajuste-icone"><Icone nome="traduzir" tamanho={18} /></span>
      <span className="ajuste-textos">
        <strong>Idioma da tradução</strong>
        <span>“Traduzir” no menu da mensagem mostra o texto neste idioma</span>
      </span>
      <select className="ajustes-escolha" value={idioma} aria-label="Idioma da tradução" onChange={(e) => {
        const codigo = e.currentTarget.value;
        definirIdioma(codigo === sistema ? null : codigo);
        setIdioma(codigo);
      }}>
        {opcoesDeIdioma(idiomas, sistema).map((o) => <option key={o.code} value={o.code}>{o.rotulo}</option>)}
      </select>
    </div>
  );
}
