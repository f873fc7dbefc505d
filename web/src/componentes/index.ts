// The shared interface elements.
export { Icone, icones, type NomeDoIcone } from "./icones";
export { Avatar, type PropsDoAvatar } from "./avatar";
export { Modal, type PropsDoModal } from "./modal";
export { MarcasDeEntrega } from "./marcas";
export { Girando } from "./girando";
export { Aurora } from "./aurora";
export { focaveis, useFocoDoDialogo } from "./foco";
