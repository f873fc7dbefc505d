// `notificacoes`: the beep and the system notifications of new messages. Placeholder until the module lands.
import type { Mensagem } from "../nativo";

export async function notificarNovas(_novas: Mensagem[]): Promise<void> {}
