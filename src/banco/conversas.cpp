#include "banco/conversas.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <set>

#include "banco/ingestao.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "banco/objeto_json.h"
#include "banco/usuarios.h"

namespace quorla::banco {

namespace {
const char* const marcas[] = {"deliveredUpToId", "readUpToId", "lastReadMessageId"};

Json marca(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(); }

// Writes a conversation rebuilt from its own row: the row's id stands even when data lost or changed it.
Feito regravar(Conexao& c, const LinhaDeConversa& linha, Json conversa, const std::optional<std::string>& chave,
               const std::string& atividade) {
  conversa["id"] = linha.id;
  return gravar_conversa(c, std::move(conversa), chave, atividade);
}

bool mesma_chave(const Json& a, const Json& b) { return texto_de(a, "key") == texto_de(b, "key"); }

// A top-level member's text, as texto_de reads it from the document.
std::optional<std::string> texto_do_membro(const std::vector<MembroDeTopo>& membros, std::string_view nome) {
  for (const auto& m : membros) {
    if (m.chave != nome) continue;
    if (m.valor.empty() || m.valor.front() != '"') return std::nullopt;
    return valor_do_membro(m.valor).get<std::string>();
  }
  return std::nullopt;
}

// Every column but data.
Resultado<LinhaDeConversa> ler_colunas(const Declaracao& d) {
  LinhaDeConversa l;
  auto id = d.texto(0);
  if (!id) return id.falha();
  l.id = std::move(*id);
  bool* flags[] = {&l.is_pinned, &l.is_archived, &l.is_muted};
  for (int i = 0; i < 3; ++i) {
    auto v = d.inteiro(1 + i);
    if (!v) return v.falha();
    *flags[i] = *v == 1;
  }
  auto n = d.inteiro(4);
  if (!n) return n.falha();
  l.unread_count = *n;
  std::optional<int64_t>* ms[] = {&l.last_read_message_id, &l.delivered_up_to_id, &l.read_up_to_id};
  for (int i = 0; i < 3; ++i) {
    auto v = d.inteiro_opcional(5 + i);
    if (!v) return v.falha();
    *ms[i] = *v;
  }
  auto atividade = d.texto(8);
  if (!atividade) return atividade.falha();
  l.last_activity_at = std::move(*atividade);
  auto chave = d.texto_opcional(9);
  if (!chave) return chave.falha();
  l.last_message_key = std::move(*chave);
  auto saida = d.texto_opcional(10);
  if (!saida) return saida.falha();
  l.left_at = std::move(*saida);
  return l;
}

// A mark's or a count's JSON text, written over `s` (its storage is kept from row to row).
void inteiro_em(std::string& s, const std::optional<int64_t>& v) {
  if (!v) {
    s = "null";
    return;
  }
  char b[24];
  auto fim = std::to_chars(b, b + sizeof b, *v).ptr;
  s.assign(b, fim);
}

// A text's JSON literal written over `s`, as como_texto_json writes it.
void texto_em(std::string& s, std::string_view texto) {
  const bool simples =
      std::all_of(texto.begin(), texto.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (!simples) {
    s = como_texto_json(texto);
    return;
  }
  s.assign(1, '"');
  s += texto;
  s += '"';
}

// A list entry: the JSON of a row (conversa_em_json) with "lastActivityAt" and "lastLocal" (`ultima`, the last
// message's text) added, spliced from the stored text when it can be.
void escrever_conversa(std::string& saida, const LinhaDeConversa& l, std::string_view data, const std::string& ultima) {
  thread_local std::vector<MembroDeTopo> membros;
  if (membros_de_topo(data, membros)) {
    // The members set from the row, in key order; their texts are rewritten in place at every row, so a list
    // of thousands allocates and sorts nothing per entry.
    thread_local std::vector<Substituicao> subs = {
        {"deliveredUpToId", ""}, {"isArchived", ""}, {"isMuted", ""},           {"isPinned", ""},
        {"lastActivityAt", ""},  {"lastLocal", ""},  {"lastReadMessageId", ""}, {"leftAt", ""},
        {"readUpToId", ""},      {"unreadCount", ""},
    };
    auto logico = [](bool b) { return b ? "true" : "false"; };
    inteiro_em(subs[0].valor, l.delivered_up_to_id);
    subs[1].valor = logico(l.is_archived);
    subs[2].valor = logico(l.is_muted);
    subs[3].valor = logico(l.is_pinned);
    texto_em(subs[4].valor, l.last_activity_at);
    subs[5].externo = &ultima;
    inteiro_em(subs[6].valor, l.last_read_message_id);
    if (l.left_at) texto_em(subs[7].valor, *l.left_at);
    else subs[7].valor = "null";
    inteiro_em(subs[8].valor, l.read_up_to_id);
    inteiro_em(subs[9].valor, l.unread_count);
    escrever_com_membros(saida, membros, subs);
    return;
  }
  LinhaDeConversa com_data = l;
  com_data.data = std::string(data);
  Json o = conversa_em_json(com_data);
  o["lastActivityAt"] = Json::parse(como_texto_json(l.last_activity_at));
  o["lastLocal"] = Json::parse(ultima);
  saida += escrever_json(o);
}
}  // namespace

Resultado<LinhaDeConversa> ler_linha_da_conversa(const Declaracao& d) {
  auto l = ler_colunas(d);
  if (!l) return l.falha();
  auto data = d.texto(11);
  if (!data) return data.falha();
  l->data = std::move(*data);
  return l;
}

Feito escrever_entrada_da_lista(std::string& saida, const Declaracao& d) {
  auto l = ler_colunas(d);
  if (!l) return l.falha();
  auto data = d.texto_vista(11);
  if (!data) return data.falha();
  // The last message's text, in a buffer kept from row to row.
  thread_local std::string ultima;
  ultima.clear();
  if (d.nula(12)) ultima = "null";
  else QUORLA_TENTAR(escrever_linha_da_mensagem(ultima, d, 12));
  escrever_conversa(saida, *l, *data, ultima);
  return feito();
}

namespace {

const std::set<std::string_view> da_conversa_na_lista = {
    "id", "type", "title", "peerId", "avatarUrl", "isSaved", "isPinned", "isArchived", "isMuted", "unreadCount",
    "markedUnread", "leftAt", "deliveredUpToId", "readUpToId", "draft", "lastActivityAt", "lastLocal"};
const std::set<std::string_view> da_ultima_na_lista = {
    "id", "type", "content", "senderId", "senderName", "createdAt", "deletedAt", "localStatus", "unavailable",
    "viewOnce", "live", "attachments", "meta", "sticker"};

// The members of an object text named in `nomes`, each value written by `valor`; a text
// that is not an object stays whole.
template <typename Valor>
void escrever_so(std::string& saida, std::string_view objeto, const std::set<std::string_view>& nomes,
                 std::vector<MembroDeTopo>& membros, Valor&& valor) {
  if (!membros_de_topo(objeto, membros)) {
    saida += objeto;
    return;
  }
  saida += '{';
  bool primeiro = true;
  for (const auto& m : membros) {
    if (!nomes.count(m.chave)) continue;
    if (!primeiro) saida += ',';
    primeiro = false;
    saida += '"';
    saida += m.chave;
    saida += "\":";
    valor(m);
  }
  saida += '}';
}

}  // namespace

Feito escrever_entrada_compacta(std::string& saida, const Declaracao& d) {
  thread_local std::string inteira;
  thread_local std::vector<MembroDeTopo> membros;
  thread_local std::vector<MembroDeTopo> da_ultima;
  inteira.clear();
  QUORLA_TENTAR(escrever_entrada_da_lista(inteira, d));
  escrever_so(saida, inteira, da_conversa_na_lista, membros, [&](const MembroDeTopo& m) {
    if (m.chave != "lastLocal") {
      saida += m.valor;
      return;
    }
    escrever_so(saida, m.valor, da_ultima_na_lista, da_ultima, [&](const MembroDeTopo& u) { saida += u.valor; });
  });
  return feito();
}

Resultado<std::optional<LinhaDeConversa>> conversa_por_id(Conexao& c, std::string_view id) {
  static const std::string sql = std::string("SELECT ") + colunas_da_conversa + " FROM conversations WHERE id = ?";
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  d->ligar(1, id);
  auto linha = d->passo();
  if (!linha) return linha.falha();
  if (!*linha) return std::optional<LinhaDeConversa>{};
  auto l = ler_linha_da_conversa(*d);
  if (!l) return l.falha();
  return std::optional<LinhaDeConversa>(std::move(*l));
}

namespace {

// The members whose columns win over the stored text, as a read gives them back.
void por_colunas(Json& o, const LinhaDeConversa& l) {
  o["isPinned"] = l.is_pinned;
  o["isArchived"] = l.is_archived;
  o["isMuted"] = l.is_muted;
  o["unreadCount"] = l.unread_count;
  o["lastReadMessageId"] = marca(l.last_read_message_id);
  o["deliveredUpToId"] = marca(l.delivered_up_to_id);
  o["readUpToId"] = marca(l.read_up_to_id);
  o["leftAt"] = l.left_at ? Json(*l.left_at) : Json();
}

}  // namespace

Json conversa_em_json(const LinhaDeConversa& l) {
  auto v = ler_json(l.data);
  Json o = v && v->is_object() ? std::move(*v) : Json::object();
  por_colunas(o, l);
  return o;
}

namespace {

// How gravar_linha writes a row.
enum class Gravacao {
  upsert,  // every column, the row stored or not
  // Only on a stored row whose other columns already hold what a whole write would give them (its flags,
  // marks and exit, and for the second its activity as well): an update that sets no column of the list's
  // index leaves that index alone. A row that does not match is not written (see Conexao::mudancas).
  sem_marcas,
  sem_marcas_nem_atividade,
  inteira,  // every column of a stored row, as the upsert would update it
};

// Writes a whole row: `linha` gives every column but type, title, peer and data.
Feito gravar_linha(Conexao& c, const LinhaDeConversa& l, std::string_view tipo, const std::optional<std::string>& titulo,
                   const std::optional<std::string>& par, std::string_view data, Gravacao modo = Gravacao::upsert) {
  const char* sql = nullptr;
  switch (modo) {
    case Gravacao::sem_marcas:
      sql = "UPDATE conversations SET type = ?2, title = ?3, peer_id = ?4, unread_count = ?8, "
            "last_activity_at = ?12, last_message_key = ?13, data = ?15 WHERE id = ?1 AND is_pinned IS ?5 "
            "AND is_archived IS ?6 AND is_muted IS ?7 AND last_read_message_id IS ?9 AND delivered_up_to_id IS ?10 "
            "AND read_up_to_id IS ?11 AND left_at IS ?14";
      break;
    case Gravacao::sem_marcas_nem_atividade:
      sql = "UPDATE conversations SET type = ?2, title = ?3, peer_id = ?4, unread_count = ?8, "
            "last_message_key = ?13, data = ?15 WHERE id = ?1 AND is_pinned IS ?5 "
            "AND is_archived IS ?6 AND is_muted IS ?7 AND last_read_message_id IS ?9 AND delivered_up_to_id IS ?10 "
            "AND read_up_to_id IS ?11 AND left_at IS ?14 AND last_activity_at IS ?12";
      break;
    case Gravacao::inteira:
      sql = "UPDATE conversations SET type = ?2, title = ?3, peer_id = ?4, is_pinned = ?5, is_archived = ?6, "
            "is_muted = ?7, unread_count = ?8, last_read_message_id = ?9, delivered_up_to_id = ?10, "
            "read_up_to_id = ?11, last_activity_at = ?12, last_message_key = ?13, left_at = ?14, data = ?15 "
            "WHERE id = ?1";
      break;
    case Gravacao::upsert:
      sql = "INSERT INTO conversations (id, type, title, peer_id, is_pinned, is_archived, is_muted, unread_count, "
            "last_read_message_id, delivered_up_to_id, read_up_to_id, last_activity_at, last_message_key, left_at, "
            "data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
            "ON CONFLICT(id) DO UPDATE SET type = excluded.type, title = excluded.title, peer_id = excluded.peer_id, "
            "is_pinned = excluded.is_pinned, is_archived = excluded.is_archived, is_muted = excluded.is_muted, "
            "unread_count = excluded.unread_count, last_read_message_id = excluded.last_read_message_id, "
            "delivered_up_to_id = excluded.delivered_up_to_id, read_up_to_id = excluded.read_up_to_id, "
            "last_activity_at = excluded.last_activity_at, last_message_key = excluded.last_message_key, "
            "left_at = excluded.left_at, data = excluded.data";
      break;
  }
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  d->ligar(1, l.id)
      .ligar(2, tipo)
      .ligar(3, titulo)
      .ligar(4, par)
      .ligar(5, l.is_pinned)
      .ligar(6, l.is_archived)
      .ligar(7, l.is_muted)
      .ligar(8, l.unread_count)
      .ligar(9, l.last_read_message_id)
      .ligar(10, l.delivered_up_to_id)
      .ligar(11, l.read_up_to_id)
      .ligar(12, l.last_activity_at)
      .ligar(13, l.last_message_key)
      .ligar(14, l.left_at)
      .ligar(15, data);
  return d->executar();
}

}  // namespace

Feito gravar_conversa(Conexao& c, Json conversa, const std::optional<std::string>& chave_da_ultima,
                      const std::string& ultima_atividade) {
  // The object becomes the stored text, so its members are read from that text (only "lastMessage" differs).
  Json data = conversa.is_object() ? std::move(conversa) : Json::object();
  data["lastMessage"] = nullptr;
  auto nao_lidas = inteiro_de(data, "unreadCount");
  LinhaDeConversa l;
  l.id = texto_de(data, "id").value_or("");
  l.is_pinned = verdadeiro(data, "isPinned");
  l.is_archived = verdadeiro(data, "isArchived");
  l.is_muted = verdadeiro(data, "isMuted");
  l.unread_count = nao_lidas && *nao_lidas > 0 ? *nao_lidas : 0;
  l.last_read_message_id = inteiro_de(data, "lastReadMessageId");
  l.delivered_up_to_id = inteiro_de(data, "deliveredUpToId");
  l.read_up_to_id = inteiro_de(data, "readUpToId");
  l.last_activity_at = ultima_atividade;
  l.last_message_key = chave_da_ultima;
  l.left_at = texto_de(data, "leftAt");
  return gravar_linha(c, l, texto_de(data, "type").value_or("DIRECT"), texto_de(data, "title"),
                      texto_de(data, "peerId"), escrever_json(data));
}

namespace {

// `usuarios` points into the element's members, or into `copias` when the members are the stored copy's.
Feito aplicar_uma(Conexao& c, const Json& elemento, std::vector<const Json*>& usuarios, std::deque<Json>& copias) {
  auto id = texto_de(elemento, "id");
  if (!id) return feito();
  auto guardada = conversa_por_id(c, *id);
  if (!guardada) return guardada.falha();
  const LinhaDeConversa* linha = *guardada ? &**guardada : nullptr;
  const Json anterior = linha ? conversa_em_json(*linha) : Json::object();

  // The stored text has "lastMessage": null whatever the element held, so the message is not copied along.
  Json unida = Json::object();
  for (const auto& [k, v] : elemento.items()) {
    if (k != "lastMessage") unida.get_ref<Json::object_t&>().emplace_hint(unida.get_ref<Json::object_t&>().end(), k, v);
  }
  const bool membros_guardados = !presente(elemento, "members") && presente(anterior, "members");
  if (membros_guardados) unida["members"] = anterior["members"];

  for (const char* k : marcas) {
    auto a = inteiro_de(anterior, k);
    auto b = inteiro_de(elemento, k);
    unida[k] = a && b ? Json(std::max(*a, *b)) : marca(a ? a : b);
  }

  auto lida_no_servico = inteiro_de(elemento, "lastReadMessageId");
  if (linha && lida_no_servico && linha->last_read_message_id && *linha->last_read_message_id > *lida_no_servico) {
    unida["unreadCount"] = std::min(linha->unread_count, inteiro_de(elemento, "unreadCount").value_or(0));
  }

  std::optional<std::string> chave;
  std::string atividade;
  if (linha) {
    chave = linha->last_message_key;
    atividade = linha->last_activity_at;
  } else {
    atividade = texto_de(elemento, "updatedAt").value_or(texto_de(elemento, "createdAt").value_or(""));
  }

  const Json* ultima = membro(elemento, "lastMessage");
  if (ultima && ultima->is_object()) {
    auto ingeridas = ingerir_mensagens(c, std::span<const Json>(ultima, 1), OrigemDaIngestao::ultima_de_conversa);
    if (!ingeridas) return ingeridas.falha();
    for (const auto& item : *ingeridas) {
      const Json& candidata = item.guardada;
      bool vence = true;
      if (chave) {
        auto atual = mensagem_por_chave(c, *chave);
        if (!atual) return atual.falha();
        if (*atual) {
          const Json& a = **atual;
          vence = !(!verdadeiro(a, "hidden") && ordem_das_mensagens(a, candidata) > 0 && !mesma_chave(a, candidata));
        }
      }
      if (vence) {
        chave = texto_de(candidata, "key");
        std::string criada = texto_de(candidata, "createdAt").value_or("");
        atividade = linha ? maior_texto(criada, atividade) : criada;
      }
    }
  }

  // `unida` goes into the row below: the users are taken from what outlives it.
  if (const Json* membros = membro(membros_guardados ? unida : elemento, "members"); membros && membros->is_array()) {
    for (const auto& m : *membros) {
      if (const Json* u = membro(m, "user"); u && u->is_object()) {
        usuarios.push_back(membros_guardados ? &copias.emplace_back(*u) : u);
      }
    }
  }
  return gravar_conversa(c, std::move(unida), chave, atividade);
}

}  // namespace

Feito aplicar_conversas(Conexao& c, const std::vector<Json>& lista) {
  std::vector<const Json*> usuarios;
  std::deque<Json> copias;  // stable addresses
  for (const auto& elemento : lista) QUORLA_TENTAR(aplicar_uma(c, elemento, usuarios, copias));
  if (!usuarios.empty()) return gravar_usuarios(c, usuarios);
  return feito();
}

Feito atualizar_conversa(Conexao& c, const Json& m, bool soma_uma_nao_lida) {
  ConversasDoLote lote(c);
  QUORLA_TENTAR(lote.atualizar(m, soma_uma_nao_lida));
  return lote.gravar();
}

Resultado<ConversasDoLote::Atual*> ConversasDoLote::carregar(const std::string& id) {
  auto it = conversas_.find(id);
  if (it == conversas_.end()) {
    auto guardada = conversa_por_id(c_, id);
    if (!guardada) return guardada.falha();
    std::optional<Atual> atual;
    if (*guardada) {
      atual.emplace();
      atual->linha = std::move(**guardada);
    }
    it = conversas_.emplace(id, std::move(atual)).first;
    if (it->second) preparar(*it->second);  // in its final place: the members point into its data
  }
  return it->second ? &*it->second : nullptr;
}

void ConversasDoLote::preparar(Atual& a) {
  a.atividade_lida = a.linha.last_activity_at;
  a.canonica = membros_canonicos(a.linha.data, a.membros);
  if (a.canonica) {
    a.atualizada = texto_do_membro(a.membros, "updatedAt");
    return;
  }
  a.documento = conversa_em_json(a.linha);
  a.atualizada = texto_de(a.documento, "updatedAt");
  a.linha.data.clear();
}

void ConversasDoLote::antecipar(const std::vector<std::string>& ids) {
  Json lista = Json::array();
  for (const auto& id : ids) {
    if (!conversas_.contains(id)) lista.push_back(id);
  }
  if (lista.empty()) return;
  // The conversation's columns as colunas_da_conversa lists them, then its last message's colunas_da_mensagem.
  static const std::string sql =
      "SELECT c.id, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, "
      "c.delivered_up_to_id, c.read_up_to_id, c.last_activity_at, c.last_message_key, c.left_at, c.data, "
      "m.data, m.local_status, m.hidden, m.is_favorite "
      "FROM json_each(?1) AS j JOIN conversations AS c ON c.id = j.value "
      "LEFT JOIN messages AS m ON m.key = c.last_message_key";
  auto d = c_.preparar(sql);
  if (!d) return;
  d->ligar(1, escrever_json(lista));
  std::set<std::string> lidas;
  bool todas = true;
  for (;;) {
    auto linha = d->passo();
    if (!linha) return;  // what was read so far stands; the rest is read one by one
    if (!*linha) break;
    auto l = ler_linha_da_conversa(*d);
    if (!l) {
      todas = false;
      continue;
    }
    lidas.insert(l->id);
    if (conversas_.contains(l->id)) continue;
    const std::optional<std::string> chave = l->last_message_key;
    auto it = conversas_.emplace(l->id, Atual{}).first;
    it->second->linha = std::move(*l);
    preparar(*it->second);  // in its final place: the members point into its data
    if (!chave || mensagens_.contains(*chave)) continue;
    if (d->nula(12)) {
      mensagens_.emplace(*chave, std::nullopt);  // data is never NULL: no row holds that key
      continue;
    }
    if (auto o = ler_ordem_da_mensagem(*d, 12)) mensagens_.emplace(*chave, std::move(*o));
  }
  // Every row came back: the others are not stored.
  if (!todas) return;
  for (const auto& id : lista) {
    const auto& texto = id.get_ref<const std::string&>();
    if (!lidas.contains(texto)) conversas_.emplace(texto, std::nullopt);
  }
}

Resultado<const LinhaDeConversa*> ConversasDoLote::linha(const std::string& id) {
  auto a = carregar(id);
  if (!a) return a.falha();
  return *a ? &(*a)->linha : nullptr;
}

Feito ConversasDoLote::atualizar(const Json& m, bool soma_uma_nao_lida) {
  auto carregada = carregar(texto_de(m, "conversationId").value_or(""));
  if (!carregada) return carregada.falha();
  if (!*carregada) return feito();
  Atual& a = **carregada;
  LinhaDeConversa& linha = a.linha;

  bool e_a_ultima = true;
  if (linha.last_message_key) {
    auto atual = ordem(*linha.last_message_key);
    if (!atual) return atual.falha();
    if (*atual) e_a_ultima = mesma_chave(**atual, m) || ordem_das_mensagens(**atual, m) <= 0;
  }

  // The row's count, then stored as gravar_conversa stores a count (never below 0).
  const int64_t nao_lidas = soma_uma_nao_lida ? linha.unread_count + 1 : linha.unread_count;
  linha.unread_count = nao_lidas > 0 ? nao_lidas : 0;
  if (e_a_ultima) {
    linha.last_message_key = texto_de(m, "key");
    linha.last_activity_at = maior_texto(texto_de(m, "createdAt").value_or(""), linha.last_activity_at);
  }
  a.atualizada = maior_texto(a.atualizada.value_or(""), texto_de(m, "updatedAt").value_or(""));
  a.alterada = true;
  return feito();
}

// The row as gravar_conversa writes the conversation's JSON (conversa_em_json with the row's id) after the
// updates: the columns' members from the row, "lastMessage" null, the raised "updatedAt".
Feito ConversasDoLote::escrever(const Atual& a) {
  const LinhaDeConversa& l = a.linha;
  std::string data;
  std::optional<std::string> tipo, titulo, par;
  if (a.canonica) {
    auto inteiro_ou_nulo = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string("null"); };
    auto logico = [](bool b) { return std::string(b ? "true" : "false"); };
    const std::vector<Substituicao> membros = {
        {"deliveredUpToId", inteiro_ou_nulo(l.delivered_up_to_id)},
        {"id", como_texto_json(l.id)},
        {"isArchived", logico(l.is_archived)},
        {"isMuted", logico(l.is_muted)},
        {"isPinned", logico(l.is_pinned)},
        {"lastMessage", "null"},
        {"lastReadMessageId", inteiro_ou_nulo(l.last_read_message_id)},
        {"leftAt", l.left_at ? como_texto_json(*l.left_at) : "null"},
        {"readUpToId", inteiro_ou_nulo(l.read_up_to_id)},
        {"unreadCount", std::to_string(l.unread_count)},
        {"updatedAt", como_texto_json(a.atualizada.value_or(""))},
    };
    escrever_com_membros(data, a.membros, membros);
    tipo = texto_do_membro(a.membros, "type");
    titulo = texto_do_membro(a.membros, "title");
    par = texto_do_membro(a.membros, "peerId");
  } else {
    Json o = a.documento;
    o["id"] = l.id;
    por_colunas(o, l);
    o["lastMessage"] = nullptr;
    o["updatedAt"] = a.atualizada.value_or("");
    data = escrever_json(o);
    tipo = texto_de(o, "type");
    titulo = texto_de(o, "title");
    par = texto_de(o, "peerId");
  }
  const std::string_view tipo_ou_padrao = tipo ? std::string_view(*tipo) : std::string_view("DIRECT");
  // The row was read in this transaction, so it is stored: first the narrow update, then the whole one
  // when the row's other columns do not already hold what it would write.
  const Gravacao estreita =
      l.last_activity_at == a.atividade_lida ? Gravacao::sem_marcas_nem_atividade : Gravacao::sem_marcas;
  QUORLA_TENTAR(gravar_linha(c_, l, tipo_ou_padrao, titulo, par, data, estreita));
  if (c_.mudancas() > 0) return feito();
  return gravar_linha(c_, l, tipo_ou_padrao, titulo, par, data, Gravacao::inteira);
}

Resultado<const Json*> ConversasDoLote::ordem(const std::string& chave) {
  if (chaves_) {
    // The copy written is what a read would give back: "id", "createdAt" and "key" survive the round trip.
    if (auto k = chaves_->find(chave); k != chaves_->end()) return k->second ? &(*itens_)[*k->second].guardada : nullptr;
  }
  auto it = mensagens_.find(chave);
  if (it == mensagens_.end()) {
    auto lida = ordem_por_chave(c_, chave);
    if (!lida) return lida.falha();
    it = mensagens_.emplace(chave, std::move(*lida)).first;
  }
  return it->second ? &*it->second : nullptr;
}

Feito ConversasDoLote::gravar() {
  for (auto& [id, a] : conversas_) {
    if (!a || !a->alterada) continue;
    QUORLA_TENTAR(escrever(*a));
    a->alterada = false;
  }
  return feito();
}

Feito recompor_conversa(Conexao& c, std::string_view id) {
  auto guardada = conversa_por_id(c, id);
  if (!guardada) return guardada.falha();
  if (!*guardada) return feito();
  const LinhaDeConversa& linha = **guardada;
  auto ultima = ultima_mensagem(c, id);
  if (!ultima) return ultima.falha();
  std::optional<std::string> chave = *ultima ? texto_de(**ultima, "key") : std::nullopt;
  return regravar(c, linha, conversa_em_json(linha), chave, linha.last_activity_at);
}

Feito aplicar_ajuste(Conexao& c, std::string_view id, const Json& patch) {
  auto guardada = conversa_por_id(c, id);
  if (!guardada) return guardada.falha();
  if (!*guardada) return feito();
  const LinhaDeConversa& linha = **guardada;
  Json conversa = conversa_em_json(linha);
  if (patch.is_object()) {
    for (const auto& [k, v] : patch.items()) {
      if (std::find(std::begin(marcas), std::end(marcas), k) != std::end(marcas)) {
        auto novo = inteiro(v);
        if (!novo) continue;
        auto atual = inteiro_de(conversa, k);
        conversa[k] = atual ? std::max(*atual, *novo) : *novo;
      } else {
        conversa[k] = v;
      }
    }
  }
  return regravar(c, linha, std::move(conversa), linha.last_message_key, linha.last_activity_at);
}

}  // namespace quorla::banco
