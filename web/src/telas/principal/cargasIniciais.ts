// Loads the main window starts once, when it is first shown: the translation languages and the sticker
// catalogue. Each goes here when its module exists; a failure of either is the module's own business.
import { carregarIdiomas } from "../../traducao";

let feitas = false;

export function cargasIniciais(): void {
  if (feitas) return;
  feitas = true;
  void carregarIdiomas();
}
