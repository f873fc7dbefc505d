#include "banco/ingestao.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/conversas.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "banco/objeto_json.h"
#include "banco/usuarios.h"

namespace quorla::banco {

namespace {

// Members compared as JSON values, an absent one counting as `padrao`.
bool iguais(const Json* a, const Json* b, const Json& padrao) { return (a ? *a : padrao) == (b ? *b : padrao); }

size_t tamanho_da_lista(const Json& v, std::string_view nome) {
  const Json* m = membro(v, nome);
  return m && m->is_array() ? m->size() : 0;
}

// Whether an incoming copy differs from the stored one in what the service may change.
bool difere(const Json& guardada, const Json& entrada) {
  static const Json nulo = Json();
  static const Json vazia = Json::array();
  const bool purgada = verdadeiro(entrada, "purged");
  const bool apagada = presente(entrada, "deletedAt");
  if (inteiro_de(guardada, "id") != inteiro_de(entrada, "id")) return true;
  if (!mesmo_texto(guardada, entrada, "updatedAt")) return true;
  if (!purgada && !iguais(membro(guardada, "content"), apagada ? nullptr : membro(entrada, "content"), nulo)) {
    return true;
  }
  if (!mesmo_texto(guardada, entrada, "editedAt")) return true;
  if (!mesmo_texto(guardada, entrada, "deletedAt")) return true;
  if (verdadeiro(guardada, "isFavorite") != verdadeiro(entrada, "isFavorite")) return true;
  const size_t anexos = tamanho_da_lista(entrada, "attachments");
  if (!purgada && !apagada && anexos > 0 && tamanho_da_lista(guardada, "attachments") != anexos) return true;
  return !iguais(membro(guardada, "reactions"), membro(entrada, "reactions"), vazia);
}

bool atualiza(const Json& guardada, const Json& entrada) {
  if (!presente(guardada, "id") || presente(guardada, "localStatus")) return true;  // a pending local copy
  const bool estava_apagada = presente(guardada, "deletedAt");
  const bool vem_apagada = presente(entrada, "deletedAt");
  if (!estava_apagada && vem_apagada) return true;
  if (estava_apagada && !vem_apagada) return false;  // a deleted message stays deleted
  if (!difere(guardada, entrada)) return false;
  // A copy older than the stored one arrives late: keep.
  static const std::string vazio;
  const std::string* nova = texto_em(entrada, "updatedAt");
  const std::string* velha = texto_em(guardada, "updatedAt");
  return comparar_textos(nova ? *nova : vazio, velha ? *velha : vazio) >= 0;
}

// `mensagem` is a normalised copy (an object without the mark): the mark goes in only while it is written,
// so the caller's copy comes back as it was given, without a copy of the whole message for the write.
Feito gravar_com_marca(Conexao& c, Json& mensagem, bool marcar, const std::optional<std::string>& antiga) {
  if (!marcar) return gravar_mensagem(c, mensagem, antiga);
  mensagem[marca_so_como_ultima] = true;
  auto r = gravar_mensagem(c, mensagem, antiga);
  mensagem.erase(marca_so_como_ultima);
  return r;
}

// The members of a stored row that decide between keeping and updating it, read from the stored text
// without building the whole document; none when the row is not there or its text needs the document path.
struct Resumo {
  bool existe = false;   // a row holds that id
  bool lido = false;     // and its members below were read
  Json parcial = Json::object();
  std::string chave;
  bool marcada = false;
};

Resultado<Resumo> resumo_por_id(Conexao& c, int64_t id) {
  auto d = c.preparar("SELECT data, local_status, is_favorite, key FROM messages WHERE id = ?");
  if (!d) return d.falha();
  d->ligar(1, id);
  auto linha = d->passo();
  if (!linha) return linha.falha();
  Resumo r;
  if (!*linha) return r;
  r.existe = true;
  auto data = d->texto_vista(0);
  auto status = d->texto_opcional(1);
  auto favorita = d->inteiro(2);
  auto chave = d->texto(3);
  if (!data || !status || !favorita || !chave) return r;  // the full read reports it
  thread_local std::vector<MembroDeTopo> membros;
  if (!membros_de_topo(*data, membros)) return r;
  r.chave = std::move(*chave);
  // Both lists are in key order: one walk.
  static constexpr std::string_view usados[] = {"attachments", "content", "deletedAt", "editedAt",
                                                "id",          "reactions", marca_so_como_ultima, "updatedAt"};
  size_t u = 0;
  for (const auto& m : membros) {
    while (u < std::size(usados) && usados[u] < m.chave) ++u;
    if (u == std::size(usados)) break;
    if (usados[u] != m.chave) continue;
    if (m.chave == marca_so_como_ultima) r.marcada = true;
    else r.parcial[std::string(m.chave)] = valor_do_membro(m.valor);
  }
  r.parcial["localStatus"] = *status ? Json(**status) : Json();
  r.parcial["isFavorite"] = *favorita == 1;
  r.lido = true;
  return r;
}

// Keeps ChavesDoLote up to date for the item at `indice`, when the caller asked for it.
struct Registro {
  ChavesDoLote* chaves;
  size_t indice;
  void escrita(const std::string& chave) const {
    if (chaves) (*chaves)[chave] = indice;
  }
  void apagada(const std::string& chave) const {
    if (chaves) (*chaves)[chave] = std::nullopt;
  }
  void mudada(const std::string& chave) const {
    if (chaves) chaves->erase(chave);
  }
};

Resultado<MensagemIngerida> ingerir_uma(Conexao& c, const Json& entrada, OrigemDaIngestao origem,
                                        bool inalteradas_sem_copia, std::vector<const Json*>& remetentes,
                                        const Registro& registro) {
  const bool como_ultima = origem == OrigemDaIngestao::ultima_de_conversa;
  if (const Json* r = membro(entrada, "sender"); r && r->is_object() && r->contains("id")) remetentes.push_back(r);

  const auto id = inteiro_de(entrada, "id");
  const std::string chave = chave_da_mensagem(entrada);
  // First a light look at the row holding the id: the common repeat (that row has this message's key and
  // the copy changes nothing) ends here, and a new id needs no second look.
  bool id_livre = false;
  if (id) {
    auto resumo = resumo_por_id(c, *id);
    if (!resumo) return resumo.falha();
    id_livre = !resumo->existe;
    if (inalteradas_sem_copia && resumo->lido && resumo->chave == chave && !resumo->marcada &&
        !atualiza(resumo->parcial, entrada)) {
      return MensagemIngerida{Json(), false, false};
    }
  }

  std::optional<MensagemGuardada> por_id;
  if (id && !id_livre) {
    auto g = guardada_por_id(c, *id);
    if (!g) return g.falha();
    por_id = std::move(*g);
  }
  // The copy by key: when the row found by id already has this key, it is that same row.
  const bool mesma_linha = por_id && por_id->chave == chave;
  std::optional<MensagemGuardada> por_chave;
  if (!mesma_linha) {
    auto g = guardada_por_chave(c, chave);
    if (!g) return g.falha();
    por_chave = std::move(*g);
  }

  if (!por_id && !por_chave) {
    Json normalizada = normalizar_mensagem(entrada, nullptr);
    QUORLA_TENTAR(gravar_com_marca(c, normalizada, como_ultima, std::nullopt));
    registro.escrita(texto_de(normalizada, "key").value_or(""));
    return MensagemIngerida{std::move(normalizada), true, true};
  }

  MensagemGuardada& guardada = por_id ? *por_id : *por_chave;
  const bool oculta_pela_chave = mesma_linha ? verdadeiro(por_id->json, "hidden")
                                             : por_chave && verdadeiro(por_chave->json, "hidden");
  // The key column, not the data text, names the row: a data text that no longer parses must not turn
  // the update into a second row for the same server id.
  std::optional<std::string> duplicada;
  if (por_id && por_chave && por_chave->chave != por_id->chave) duplicada = por_chave->chave;
  Json& base = guardada.json;
  if (!base.is_object()) base = Json::object();
  base["key"] = guardada.chave;

  // A row so far stored only as a conversation's last message is new to the first batch of messages.
  const bool nova = guardada.so_como_ultima && !como_ultima;
  const bool manter_marca = guardada.so_como_ultima && como_ultima;

  if (atualiza(base, entrada)) {
    if (oculta_pela_chave) base["hidden"] = true;
    Json normalizada = normalizar_mensagem(entrada, &base);
    if (duplicada) {
      QUORLA_TENTAR(apagar_por_chave(c, *duplicada));
      registro.apagada(*duplicada);
    }
    QUORLA_TENTAR(gravar_com_marca(c, normalizada, manter_marca, guardada.chave));
    registro.escrita(texto_de(normalizada, "key").value_or(""));  // the stored key: no old row goes
    return MensagemIngerida{std::move(normalizada), nova, true};
  }
  if (duplicada) {
    QUORLA_TENTAR(apagar_por_chave(c, *duplicada));
    registro.apagada(*duplicada);
  }
  if (nova) {
    QUORLA_TENTAR(desmarcar_so_como_ultima(c, guardada.chave));
    registro.mudada(guardada.chave);
  }
  return MensagemIngerida{std::move(guardada.json), nova, duplicada.has_value() || nova};
}

// A page usually repeats the same few senders. Applying a merge patch again after others have been applied
// leaves what applying it only at its last place leaves, so an earlier copy equal to a later one can go.
std::vector<const Json*> sem_repeticoes(const std::vector<const Json*>& copias) {
  std::map<std::string, std::vector<const Json*>> vistas;  // by the id's JSON text, the copies kept
  std::vector<bool> fica(copias.size());
  for (size_t i = copias.size(); i-- > 0;) {
    auto& mesmas = vistas[escrever_json(copias[i]->at("id"))];
    if (std::any_of(mesmas.begin(), mesmas.end(), [&](const Json* j) { return *j == *copias[i]; })) continue;
    mesmas.push_back(copias[i]);
    fica[i] = true;
  }
  std::vector<const Json*> resultado;
  for (size_t i = 0; i < copias.size(); ++i) {
    if (fica[i]) resultado.push_back(copias[i]);
  }
  return resultado;
}

}  // namespace

Resultado<std::vector<MensagemIngerida>> ingerir_mensagens(Conexao& c, std::span<const Json> mensagens,
                                                           OrigemDaIngestao origem, bool inalteradas_sem_copia,
                                                           ChavesDoLote* chaves) {
  std::vector<MensagemIngerida> itens;
  itens.reserve(mensagens.size());
  std::vector<const Json*> remetentes;  // into `mensagens`, which outlives this call
  for (const auto& m : mensagens) {
    auto item = ingerir_uma(c, m, origem, inalteradas_sem_copia, remetentes, Registro{chaves, itens.size()});
    if (!item) return item.falha();
    itens.push_back(std::move(*item));
  }
  if (!remetentes.empty()) QUORLA_TENTAR(gravar_usuarios(c, sem_repeticoes(remetentes)));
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

Feito decidir(banco::ConversasDoLote& lote, const banco::MensagemIngerida& item, const Texto& eu,
              const TextoOpcional& aberta, const Texto& fonte, Decisoes& d) {
  using namespace banco;
  const Json& m = item.guardada;
  const std::string conversa = texto_de(m, "conversationId").value_or("");
  d.conversas.insert(conversa);
  auto linha = lote.linha(conversa);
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
  const bool silenciada = (*linha)->is_muted;
  QUORLA_TENTAR(lote.atualizar(m, nao_lida));

  if (item.nova && de_outros) {
    if (id) {
      auto [it, novo] = d.entregar.emplace(conversa, *id);
      if (!novo) it->second = std::max(it->second, *id);
    }
    if (fonte == "socket" && !apagada && !sistema && !silenciada) d.novas.push_back(&m);
  }
  return feito();
}

// History pages only name their conversations and the ones not stored: one look-up of the ids, where the
// other sources read each conversation whole to bring it up to date.
Feito decidir_pagina(banco::Conexao& c, const std::vector<banco::MensagemIngerida>& itens, Decisoes& d) {
  for (const auto& item : itens) {
    if (item.alterada) d.conversas.insert(banco::texto_de(item.guardada, "conversationId").value_or(""));
  }
  if (d.conversas.empty()) return feito();
  auto q = c.preparar("SELECT id FROM conversations WHERE id IN (SELECT value FROM json_each(?1))");
  if (!q) return q.falha();
  q->ligar(1, escrever_json(Json(d.conversas)));
  std::set<std::string> guardadas;
  for (;;) {
    auto linha = q->passo();
    if (!linha) return linha.falha();
    if (!*linha) break;
    auto id = q->texto(0);
    if (!id) return id.falha();
    guardadas.insert(std::move(*id));
  }
  std::set_difference(d.conversas.begin(), d.conversas.end(), guardadas.begin(), guardadas.end(),
                      std::inserter(d.faltando, d.faltando.end()));
  return feito();
}

}  // namespace

Saida ingerir(Estado& estado, const std::vector<Json>& msgs, const Texto& eu, const TextoOpcional& aberta,
              const Texto& fonte) {
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    banco::ChavesDoLote chaves;
    auto itens = banco::ingerir_mensagens(c, msgs, banco::OrigemDaIngestao::mensagens, true, &chaves);
    if (!itens) return itens.falha();
    Decisoes d;
    if (fonte == "page") {
      QUORLA_TENTAR(decidir_pagina(c, *itens, d));
      Resposta r;
      r.json = d.em_json();
      return r;
    }
    banco::ConversasDoLote lote(c);
    lote.conhecer(*itens, chaves);
    {
      std::set<std::string> tocadas;
      for (const auto& item : *itens) {
        if (item.alterada) tocadas.insert(banco::texto_de(item.guardada, "conversationId").value_or(""));
      }
      lote.antecipar({tocadas.begin(), tocadas.end()});
    }
    for (const auto& item : *itens) {
      if (item.alterada) QUORLA_TENTAR(decidir(lote, item, eu, aberta, fonte, d));
    }
    QUORLA_TENTAR(lote.gravar());
    Resposta r;
    r.json = d.em_json();
    return r;
  });
}

}  // namespace quorla::comandos
