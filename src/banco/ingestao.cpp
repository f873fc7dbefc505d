#include "banco/ingestao.h"

#include <map>
#include <set>
#include <string>

#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/conversas.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "banco/usuarios.h"

namespace quorla::banco {

namespace {

// Whether an incoming copy differs from the stored one in what the service may change.
bool difere(const Json& guardada, const Json& entrada) {
  const bool purgada = verdadeiro(entrada, "purged");
  const bool apagada = presente(entrada, "deletedAt");
  auto valor = [](const Json& v, const char* k, Json padrao) {
    const Json* m = membro(v, k);
    return m ? *m : padrao;
  };
  if (inteiro_de(guardada, "id") != inteiro_de(entrada, "id")) return true;
  if (texto_de(guardada, "updatedAt") != texto_de(entrada, "updatedAt")) return true;
  if (!purgada && valor(guardada, "content", Json()) != (apagada ? Json() : valor(entrada, "content", Json()))) {
    return true;
  }
  if (texto_de(guardada, "editedAt") != texto_de(entrada, "editedAt")) return true;
  if (texto_de(guardada, "deletedAt") != texto_de(entrada, "deletedAt")) return true;
  if (verdadeiro(guardada, "isFavorite") != verdadeiro(entrada, "isFavorite")) return true;
  const size_t anexos = lista_de(entrada, "attachments").size();
  if (!purgada && !apagada && anexos > 0 && lista_de(guardada, "attachments").size() != anexos) return true;
  return valor(guardada, "reactions", Json::array()) != valor(entrada, "reactions", Json::array());
}

bool atualiza(const Json& guardada, const Json& entrada) {
  if (!presente(guardada, "id") || presente(guardada, "localStatus")) return true;  // a pending local copy
  const bool estava_apagada = presente(guardada, "deletedAt");
  const bool vem_apagada = presente(entrada, "deletedAt");
  if (!estava_apagada && vem_apagada) return true;
  if (estava_apagada && !vem_apagada) return false;  // a deleted message stays deleted
  if (!difere(guardada, entrada)) return false;
  // A copy older than the stored one arrives late: keep.
  return comparar_textos(texto_de(entrada, "updatedAt").value_or(""), texto_de(guardada, "updatedAt").value_or("")) >= 0;
}

Feito gravar_com_marca(Conexao& c, const Json& mensagem, bool marcar, const std::optional<std::string>& antiga) {
  if (!marcar) return gravar_mensagem(c, mensagem, antiga);
  Json marcada = mensagem;
  marcada[marca_so_como_ultima] = true;
  return gravar_mensagem(c, marcada, antiga);
}

Resultado<MensagemIngerida> ingerir_uma(Conexao& c, const Json& entrada, OrigemDaIngestao origem,
                                        std::vector<Json>& remetentes) {
  const bool como_ultima = origem == OrigemDaIngestao::ultima_de_conversa;
  if (const Json* r = membro(entrada, "sender"); r && r->is_object() && r->contains("id")) remetentes.push_back(*r);

  std::optional<MensagemGuardada> por_id;
  if (auto id = inteiro_de(entrada, "id")) {
    auto g = guardada_por_id(c, *id);
    if (!g) return g.falha();
    por_id = std::move(*g);
  }
  auto g = guardada_por_chave(c, chave_da_mensagem(entrada));
  if (!g) return g.falha();
  std::optional<MensagemGuardada> por_chave = std::move(*g);

  if (!por_id && !por_chave) {
    Json normalizada = normalizar_mensagem(entrada, nullptr);
    QUORLA_TENTAR(gravar_com_marca(c, normalizada, como_ultima, std::nullopt));
    return MensagemIngerida{std::move(normalizada), true, true};
  }

  MensagemGuardada& guardada = por_id ? *por_id : *por_chave;
  // The key column, not the data text, names the row: a data text that no longer parses must not turn
  // the update into a second row for the same server id.
  std::optional<std::string> duplicada;
  if (por_id && por_chave && por_chave->chave != por_id->chave) duplicada = por_chave->chave;
  Json base = guardada.json.is_object() ? guardada.json : Json::object();
  base["key"] = guardada.chave;

  // A row so far stored only as a conversation's last message is new to the first batch of messages.
  const bool nova = guardada.so_como_ultima && !como_ultima;
  const bool manter_marca = guardada.so_como_ultima && como_ultima;

  if (atualiza(base, entrada)) {
    if (por_chave && verdadeiro(por_chave->json, "hidden")) base["hidden"] = true;
    Json normalizada = normalizar_mensagem(entrada, &base);
    if (duplicada) QUORLA_TENTAR(apagar_por_chave(c, *duplicada));
    QUORLA_TENTAR(gravar_com_marca(c, normalizada, manter_marca, guardada.chave));
    return MensagemIngerida{std::move(normalizada), nova, true};
  }
  if (duplicada) QUORLA_TENTAR(apagar_por_chave(c, *duplicada));
  if (nova) QUORLA_TENTAR(desmarcar_so_como_ultima(c, guardada.chave));
  return MensagemIngerida{std::move(guardada.json), nova, duplicada.has_value() || nova};
}

}  // namespace

Resultado<std::vector<MensagemIngerida>> ingerir_mensagens(Conexao& c, const std::vector<Json>& mensagens,
                                                           OrigemDaIngestao origem) {
  std::vector<MensagemIngerida> itens;
  itens.reserve(mensagens.size());
  std::vector<Json> remetentes;
  for (const auto& m : mensagens) {
    auto item = ingerir_uma(c, m, origem, remetentes);
    if (!item) return item.falha();
    itens.push_back(std::move(*item));
  }
  if (!remetentes.empty()) QUORLA_TENTAR(gravar_usuarios(c, remetentes));
  return itens;
}

}  // namespace quorla::banco

namespace quorla::comandos {

namespace {

struct Decisoes {
  std::set<std::string> conversas;
  std::map<std::string, int64_t> entregar;
  std::set<std::string> faltando;
  std::vector<const Json*> novas;

  std::string em_json() const {
    Json entregas = Json::array();
    for (const auto& [conversa, id] : entregar) entregas.push_back(Json::array({conversa, id}));
    std::string s = "{\"conversas\":" + escrever_json(Json(conversas)) + ",\"entregar\":" + escrever_json(entregas) +
                    ",\"faltando\":" + escrever_json(Json(faltando)) + ",\"novas\":[";
    for (size_t i = 0; i < novas.size(); ++i) s += (i ? "," : "") + escrever_json(*novas[i]);
    return s + "]}";
  }
};

Feito decidir(banco::Conexao& c, const banco::MensagemIngerida& item, const Texto& eu, const TextoOpcional& aberta,
              const Texto& fonte, Decisoes& d) {
  using namespace banco;
  const Json& m = item.guardada;
  const std::string conversa = texto_de(m, "conversationId").value_or("");
  d.conversas.insert(conversa);
  auto linha = conversa_por_id(c, conversa);
  if (!linha) return linha.falha();
  if (!*linha) {
    d.faltando.insert(conversa);
    return feito();
  }
  if (fonte == "page") return feito();  // history pages neither update, deliver nor notify

  const auto remetente = texto_de(m, "senderId");
  const bool de_outros = !remetente || *remetente != eu;
  const bool apagada = presente(m, "deletedAt");
  const bool sistema = texto_de(m, "type") == "SYSTEM";
  const bool na_aberta = aberta && *aberta == conversa;
  const auto id = inteiro_de(m, "id");
  const auto lida_ate = (*linha)->last_read_message_id;
  const bool nao_lida = item.nova && !apagada && de_outros && !sistema && !na_aberta &&
                        (!lida_ate || (id && *id > *lida_ate));

  // An update that changes only reactions, favourites or the like leaves the conversation alone.
  if (!item.nova && !apagada && !presente(m, "editedAt")) return feito();
  QUORLA_TENTAR(atualizar_conversa(c, m, nao_lida));

  if (item.nova && de_outros) {
    if (id) {
      auto [it, novo] = d.entregar.emplace(conversa, *id);
      if (!novo) it->second = std::max(it->second, *id);
    }
    if (fonte == "socket" && !apagada && !sistema && !(*linha)->is_muted) d.novas.push_back(&m);
  }
  return feito();
}

}  // namespace

Saida ingerir(Estado& estado, const std::vector<Json>& msgs, const Texto& eu, const TextoOpcional& aberta,
              const Texto& fonte) {
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    auto itens = banco::ingerir_mensagens(c, msgs);
    if (!itens) return itens.falha();
    Decisoes d;
    for (const auto& item : *itens) {
      if (item.alterada) QUORLA_TENTAR(decidir(c, item, eu, aberta, fonte, d));
    }
    Resposta r;
    r.json = d.em_json();
    return r;
  });
}

}  // namespace quorla::comandos
