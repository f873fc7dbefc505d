// Loads the main window starts once, when it is first shown: the translation languages and the sticker
// catalogue. A failure of either is the module's own business.
import { carregarFigurinhas } from "../../compositor/figurinhas";
import { carregarIdiomas } from "../../traducao";

let feitas = false;

export function cargasIniciais(): void {
  if (feitas) return;
  feitas = true;
  void carregarIdiomas();
  void carregarFigurinhas();
}
