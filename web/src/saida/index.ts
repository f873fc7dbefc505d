// The outbox, file picking and attachment sending.
export {
  criarMensagemLocal,
  enviarTexto,
  enviarFigurinha,
  responderBotao,
  enviarAnexos,
  rodarFila,
  tentarDeNovo,
  descartarPendente,
  apagarArquivos,
  filaEnvio,
} from "./fila";
export { escolherArquivos } from "./escolher";
export { prepararArquivos, type ItemDeEntrada, type ArquivoSolto } from "./preparar";
export { enviarLote, dividirLote } from "./lote";
export { tiposMime, limitesDeTamanho, tipoDoAnexo, tipoMimeDoArquivo } from "./arquivos";
export * from "./tipos";
export { ListaDePrevia, usePreviaDeEnvio, type EstadoDaPrevia } from "./previa";
export { PreviaEnvio, type PropsDaPrevia } from "./PreviaEnvio";
