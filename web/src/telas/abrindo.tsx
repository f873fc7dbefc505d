// `abrindo`: the splash shown while the page finds out whether a session exists. The keyring's prompt may be
// up meanwhile; when the keyring cannot be read, its error stays here with a way to try again.
import { Icone } from "../componentes";
import { useGeral } from "../estado/geral";
import { comecar } from "../inicio";
import { regiaoDeArraste } from "../shell";
import "./abrindo.css";

export function Abrindo() {
  const erro = useGeral((e) => e.erroDoCofre);
  return (
    <div className="abrindo" aria-busy={erro ? "false" : "true"} {...regiaoDeArraste}>
      <img src="/logo.png" alt="Quorla" width={72} height={72} draggable={false} className={erro ? "parada" : ""} />
      {erro && (
        <div className="abrindo-erro" role="alert">
          <Icone nome="alerta" tamanho={22} />
          <p>{erro}</p>
          <button type="button" className="botao" onClick={() => void comecar()}>
            Tentar de novo
          </button>
        </div>
      )}
    </div>
  );
}
