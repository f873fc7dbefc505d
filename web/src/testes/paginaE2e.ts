// Entry of the bundle that the end-to-end tests inject into the real application's page: the page's own service
// client, session and bridges, so that they run in the web view against the shell's real bridges. Not part of the
// application's build.
import * as servico from "../servico";
import * as saida from "../saida";
import { enviarPedido } from "../servico/pedido";
import { avisos } from "../estado/avisos";
import { estadoGeral } from "../estado/geral";
import { montarCompositor, registro } from "./compositorE2e";
import { montarBolhas } from "./bolhasE2e";

(globalThis as any).quorlaTeste = { ...servico, enviarPedido, avisos: () => avisos.get().lista, saida, estadoGeral,
  compositor: { montar: montarCompositor, registro }, bolhas: { montar: montarBolhas } };
