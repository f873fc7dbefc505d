// `filaEnvio`: the outbox lives in ../saida; the channel's connect runs it through here.
export { rodarFila } from "../saida";
