export { Entrar } from "./entrar";
export { criarPareamento, textoDoQr } from "./pareamento";
