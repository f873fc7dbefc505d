// The traffic of a busy group left open: every other arrival goes into the open group, from its members in
// turn; the rest go to three other conversations; one in `foto` of the group's arrivals is a photo (0: none).
export const ABERTA = "cnv-familia";
export const OUTRAS = [
  ["cnv-ana", "usr-ana"],
  ["cnv-bruno", "usr-bruno"],
  ["cnv-padaria", "usr-padaria"],
];
export const NO_GRUPO = ["usr-carla", "usr-ana", "usr-bruno"];

// Arrival `n` (from 0) of that traffic. `texto` ends its content ("chegada 7 <texto>") and `idDaFoto` starts a
// photo's attachment id. `corpo(origem)` is what the local service's control call takes: a photo is the seeded
// photo's file under an attachment id of its own, so that each one is fetched and drawn as a new photo is.
export function chegadaDoTrafego(n, { foto, texto, idDaFoto }) {
  const grupo = n % 2 === 0;
  const [conversa, remetente] = grupo ? [ABERTA, NO_GRUPO[(n >> 1) % NO_GRUPO.length]] : OUTRAS[(n >> 1) % OUTRAS.length];
  const comFoto = grupo && foto > 0 && (n >> 1) % foto === foto - 1;
  const numero = n + 1;
  return {
    grupo,
    corpo(origem) {
      const corpo = { conversationId: conversa, senderId: remetente, content: `chegada ${numero} ${texto}` };
      if (comFoto) {
        Object.assign(corpo, {
          type: "IMAGE",
          attachments: [{
            id: `${idDaFoto}-${numero}`, type: "IMAGE", fileName: "mesa.png", mimeType: "image/png", width: 480, height: 360,
            url: `${origem}/midia/f070-0001`, thumbnailUrl: `${origem}/midia/f070-0001-0`,
          }],
        });
      }
      return corpo;
    },
  };
}
