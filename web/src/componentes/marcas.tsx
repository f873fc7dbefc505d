// `marcasDeEntrega`: the delivery ticks of one of the user's own messages.
import type { EstadoDeEntrega } from "../formatos";
import { Icone } from "./icones";
import "./componentes.css";

export function MarcasDeEntrega({ estado }: { estado: EstadoDeEntrega }) {
  switch (estado) {
    case "PENDING":
    case "SENDING":
      return <Icone nome="relogio" tamanho={14} classe="tick tick-espera" />;
    case "FAILED":
      return <Icone nome="alerta" tamanho={14} classe="tick tick-falha" />;
    case "SENT":
      return <Icone nome="check" tamanho={15} traco={2} classe="tick" />;
    case "DELIVERED":
      return <Icone nome="checks" tamanho={16} traco={2} classe="tick" />;
    case "READ":
      return <Icone nome="checks" tamanho={16} traco={2} classe="tick tick-lida" />;
  }
}
