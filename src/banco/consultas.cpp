// Message queries: a page of a conversation's history, text search and the media listing.
#include <algorithm>

#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/lista_de_mensagens.h"
#include "banco/mensagens.h"
#include "banco/texto_unicode.h"

namespace quorla::comandos {

namespace {

constexpr int64_t pagina_padrao = 60;
// Upper bound for a page size given by the caller; the default applies only when none is given.
constexpr int64_t pagina_maxima = 500;
constexpr int64_t maximo_da_busca = 40;
constexpr int64_t maximo_com_midia = 5000;

int64_t tamanho_da_pagina(const InteiroOpcional& limite) {
  // An absent limit gives 60, while 0 or a negative one gives 1 and 900 gives 500. The lower bound
  // matters because SQLite reads a negative LIMIT as no limit.
  return limite ? std::clamp<int64_t>(*limite, 1, pagina_maxima) : pagina_padrao;
}

}  // namespace

// Picks one of three reads by the cursors given, then puts the result through a single sort, so
// each read may fetch in the order its LIMIT needs. When both cursors are given, antesDe wins and
// depoisDe is ignored.
Saida mensagens(Estado& estado, const Texto& conversa, const InteiroOpcional& antesDe, const InteiroOpcional& limite,
                const InteiroOpcional& depoisDe) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    const int64_t pagina = tamanho_da_pagina(limite);
    std::vector<Json> lista;
    if (depoisDe && !antesDe) {
      // The oldest page of visible messages newer than `depoisDe`: a view that let newer pages go reads them
      // again, from where it holds them on. Pending messages come with the newest page only.
      static const std::string sql = banco::selecionar_mensagens(
          "FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL AND id > ?2 "
          "ORDER BY id ASC LIMIT ?3");
      auto d = c.preparar(sql);
      if (!d) return d.falha();
      d->ligar(1, conversa).ligar(2, *depoisDe).ligar(3, pagina);
      auto r = banco::ler_mensagens(*d);
      if (!r) return r.falha();
      lista = std::move(r.valor());
    } else if (antesDe) {
      // Descending, so that the LIMIT keeps the messages nearest the cursor: with ids 1 to 100,
      // antesDe 50 and a page of 3, it selects 49, 48 and 47. Ascending order would select 1, 2
      // and 3.
      static const std::string sql = banco::selecionar_mensagens(
          "FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL AND id < ?2 "
          "ORDER BY id DESC LIMIT ?3");
      auto d = c.preparar(sql);
      if (!d) return d.falha();
      d->ligar(1, conversa).ligar(2, *antesDe).ligar(3, pagina);
      auto r = banco::ler_mensagens(*d);
      if (!r) return r.falha();
      lista = std::move(r.valor());
    } else {
      // The newest page, then every visible pending message of the conversation.
      static const std::string sql_pagina = banco::selecionar_mensagens(
          "FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL ORDER BY id DESC LIMIT ?2");
      // Without a LIMIT, so the answer can exceed the page: 60 stored messages and 3 pending ones
      // make 63.
      static const std::string sql_pendentes =
          banco::selecionar_mensagens("FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NULL");
      auto d = c.preparar(sql_pagina);
      if (!d) return d.falha();
      d->ligar(1, conversa).ligar(2, pagina);
      auto r = banco::ler_mensagens(*d);
      if (!r) return r.falha();
      lista = std::move(r.valor());
      auto p = c.preparar(sql_pendentes);
      if (!p) return p.falha();
      p->ligar(1, conversa);
      auto pendentes = banco::ler_mensagens(*p);
      if (!pendentes) return pendentes.falha();
      for (auto& m : pendentes.valor()) lista.push_back(std::move(m));
    }
    // Brings the descending reads and the appended pending messages into the one order of
    // ordem_das_mensagens; messages that compare equal keep the order in which they were read.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Json& a, const Json& b) { return banco::ordem_das_mensagens(a, b) < 0; });
    return Resposta(banco::em_array(std::move(lista)));
  });
}

Saida buscar(Estado& estado, const Texto& termo) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    // The engine's LIKE and LOWER fold ASCII only, and "%" and "_" in the term act as wildcards.
    const std::string padrao = "%" + banco::minusculas_unicode(banco::aparar_unicode(termo)) + "%";
    // Searches every conversation, leaving out deleted, hidden and pending messages, and keeps the
    // 40 highest ids that match. If nothing is left of the term the pattern is "%%", which matches
    // any content that is not NULL.
    static const std::string sql = banco::selecionar_mensagens(
        "FROM messages WHERE LOWER(content) LIKE ?1 AND type IN ('TEXT','IMAGE','VIDEO','DOCUMENT','AUDIO')\n"
        "AND deleted_at IS NULL AND hidden = 0 AND id IS NOT NULL ORDER BY id DESC LIMIT ?2");
    auto d = c.preparar(sql);
    if (!d) return d.falha();
    d->ligar(1, padrao).ligar(2, maximo_da_busca);
    auto r = banco::ler_mensagens(*d);
    if (!r) return r.falha();
    return Resposta(banco::em_array(std::move(r.valor())));
  });
}

Saida com_midia(Estado& estado) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    // Spans all conversations, and the id condition leaves out pending messages. Descending ids
    // make the LIMIT drop the lowest ones once there are more than 5,000.
    static const std::string sql = banco::selecionar_mensagens(
        "FROM messages WHERE id IS NOT NULL AND deleted_at IS NULL\n"
        "AND type IN ('IMAGE','VIDEO','AUDIO','DOCUMENT') ORDER BY id DESC LIMIT ?1");
    auto d = c.preparar(sql);
    if (!d) return d.falha();
    d->ligar(1, maximo_com_midia);
    auto r = banco::ler_mensagens(*d);
    if (!r) return r.falha();
    return Resposta(banco::em_array(std::move(r.valor())));
  });
}

}  // namespace quorla::comandos
