// `ajustes`: the settings dialog. Placeholder frame until the dialog's sections are built.
import { Modal } from "../../componentes/modal";

export function Ajustes({ fechar }: { fechar: () => void }) {
  return <Modal titulo="Configurações" fechar={fechar} largura={540} />;
}
