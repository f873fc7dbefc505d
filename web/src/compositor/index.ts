// The composer: its component, drafts, typing, send options and stickers.
export { Compositor, type PropsDoCompositor } from "./Compositor";
export { ControleDoCompositor } from "./controle";
export { salvarRascunho, rascunhos, rascunhosEnviados } from "./rascunhos";
export { tempoDoModoLento, prazosDeEnvio, paletaDeEmojis } from "./regras";
export {
  estadoFigurinhas, useFigurinhas, carregarFigurinhas, pacotesVisiveis, usarFigurinha, type Pacote,
} from "./figurinhas";
