// The demo account and its conversations. Everything here is fixed (ids, texts, times), so every start of the
// service, and every /_controle/reiniciar, gives the same data.

export const EU = "usr-demo";
// The seeded media's ids ("-", digits and hexadecimal letters only, as media ids are): the photo, its thumbnail
// and the document.
export const FOTO_DA_MESA = "f070-0001";
export const MINIATURA_DA_MESA = "f070-0001-0";
export const RELATORIO = "d0c0-0001";

// Base of the seeded time stamps; later messages use the real clock.
const BASE = Date.parse("2026-12-01T12:00:00.000Z");
export const horaDaSemente = (minutos) => new Date(BASE + minutos * 60_000).toISOString();

export const usuariosDaSemente = [
  {
    id: EU, name: "Você Demo", username: "demo", avatarUrl: null, phone: "+5511990000000",
    bio: "Conta de demonstração", lastSeenAt: horaDaSemente(0),
  },
  {
    id: "usr-ana", name: "Ana Souza", username: "ana", avatarUrl: null, phone: "+5511990000001",
    bio: "Sempre por aqui", lastSeenAt: horaDaSemente(300),
  },
  {
    id: "usr-bruno", name: "Bruno Lima", username: "bruno", avatarUrl: null, phone: "+5511990000002",
    bio: "", lastSeenAt: horaDaSemente(290),
  },
  {
    id: "usr-carla", name: "Carla Dias", username: "carla", avatarUrl: null, phone: "+5511990000003",
    bio: "Design e café", lastSeenAt: horaDaSemente(200),
  },
  {
    id: "usr-padaria", name: "Padaria Central", username: "padariacentral", avatarUrl: null,
    phone: "+5511330000000", bio: "Pães todos os dias", lastSeenAt: null, businessVerified: true,
    business: {
      category: "Padaria", description: "Pão quente às 7h e às 16h", hours: "07:00-20:00",
      address: "Rua das Flores, 100", city: "São Paulo", state: "SP", phone: "+5511330000000",
      website: "https://padaria.example",
    },
  },
];

// Conversations: members with their roles; the messages below refer to them by id.
export const conversasDaSemente = [
  { id: "cnv-ana", type: "DIRECT", peerId: "usr-ana", members: [[EU, "MEMBER"], ["usr-ana", "MEMBER"]] },
  { id: "cnv-bruno", type: "DIRECT", peerId: "usr-bruno", members: [[EU, "MEMBER"], ["usr-bruno", "MEMBER"]] },
  {
    id: "cnv-familia", type: "GROUP", title: "Família", description: "Grupo da família",
    members: [[EU, "ADMIN"], ["usr-ana", "OWNER"], ["usr-bruno", "MEMBER"], ["usr-carla", "MEMBER"]],
  },
  {
    id: "cnv-novidades", type: "CHANNEL", title: "Novidades Quorla", description: "Avisos do produto",
    members: [[EU, "MEMBER"], ["usr-carla", "OWNER"]],
  },
  { id: "cnv-padaria", type: "DIRECT", peerId: "usr-padaria", members: [[EU, "MEMBER"], ["usr-padaria", "MEMBER"]] },
];

// [conversation, sender, minutes after BASE, type, content, extra fields]
export const mensagensDaSemente = [
  ["cnv-ana", "usr-ana", 240, "TEXT", "Oi! Tudo bem?"],
  ["cnv-ana", EU, 242, "TEXT", "Tudo ótimo, e você?"],
  ["cnv-ana", "usr-ana", 243, "TEXT", "Bem também. Vamos almoçar *amanhã*?"],
  ["cnv-ana", "usr-ana", 244, "TEXT", "Pode ser no lugar de sempre."],
  ["cnv-bruno", "usr-bruno", 180, "DOCUMENT", "Segue o relatório de novembro.", { anexo: RELATORIO }],
  ["cnv-bruno", EU, 185, "TEXT", "Recebi, obrigado!"],
  ["cnv-familia", "usr-ana", 100, "SYSTEM", null, { meta: { event: "group_created", actorId: "usr-ana" } }],
  ["cnv-familia", "usr-carla", 200, "TEXT", "Quem vem no domingo?"],
  ["cnv-familia", "usr-bruno", 201, "TEXT", "Eu vou!"],
  ["cnv-familia", EU, 203, "TEXT", "Eu também."],
  ["cnv-familia", "usr-ana", 205, "IMAGE", "A mesa de domingo passado", { anexo: FOTO_DA_MESA }],
  ["cnv-novidades", "usr-carla", 60, "TEXT", "Bem-vindo ao canal de novidades."],
  ["cnv-novidades", "usr-carla", 120, "TEXT", "Agora dá para usar o Quorla no computador."],
  ["cnv-padaria", "usr-padaria", 30, "TEXT", "Olá! Como podemos ajudar?",
    { meta: { buttons: [{ id: "cardapio", title: "Ver cardápio" }, { id: "horario", title: "Horários" }] } }],
];


// What the phone still holds from before this computer was paired (November 2026), for its history packages:
// [conversation, sender, day of November, "HH:MM", text]. Ids below the seed's, so they sort before it.
export const historicoDaSemente = [
  ["cnv-ana", "usr-ana", 14, "19:02", "Você viu o filme que te indiquei?"],
  ["cnv-ana", EU, 14, "19:10", "Vi ontem, adorei o final!"],
  ["cnv-ana", "usr-ana", 14, "19:11", "Falei que você ia gostar 😄"],
  ["cnv-bruno", "usr-bruno", 22, "09:30", "Consegue revisar a apresentação até sexta?"],
  ["cnv-bruno", EU, 22, "09:41", "Consigo, te mando na quinta."],
  ["cnv-padaria", EU, 27, "07:15", "Vocês abrem no feriado?"],
  ["cnv-padaria", "usr-padaria", 27, "07:20", "Abrimos das 8h às 14h."],
];

export const pacotesDeFigurinhas = [
  { id: "pk-basico", title: "Básico", kind: "system", installed: true, mine: false, emojis: ["😀", "👍", "❤️"] },
  { id: "pk-gatos", title: "Gatos", kind: "user", installed: false, mine: false, emojis: ["🐱", "😺"] },
];

export const idiomas = [
  { code: "pt", name: "Português" },
  { code: "en", name: "Inglês" },
  { code: "es", name: "Espanhol" },
];

export const pastasDaSemente = [
  {
    id: "pst-grupos", name: "Grupos", emoji: "👥", included: [], excluded: [], includeTypes: ["GROUP"],
    excludeArchived: true, excludeMuted: false, unreadOnly: false,
  },
];
