// `formatos`: the page's pure text rules. Nothing here touches the network, the native side or the stores.
export * from "./marcacao";
export * from "./previas";
export * from "./eventos";
export * from "./entrega";
export * from "./cores";
export * from "./datas";
export * from "./textos";
export * from "./teclas";
export * from "./leitura";
export * from "./exibicao";
