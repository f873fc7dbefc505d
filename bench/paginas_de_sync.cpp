// A first sign-in's sync backlog applied to a fresh store the way the page applies it: for each page,
// gravar_conversas with its conversations, then ingerir of its messages (those that a stored copy of their
// conversation already counts with "page", the others with "sync"), then the cursor's estado_gravar; every
// call through the dispatcher with the text the page sends. The baseline: parsing each page's text alone.
// The pages are the local service's own (a directory of page files, p000.json ...), or generated in its shape.
//   bench_paginas_de_sync [pasta com as páginas | conversas (padrão 20001)] [rodadas (padrão 3)]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "armazem_sintetico.h"
#include "banco/comandos.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {

// Takes the samples by value, so the sort leaves the caller's order alone. An even count gives the
// upper of the two middle samples: {4, 1, 3, 2} gives v[2] = 3. The guard matters because a
// command that no page called has no samples, and v[0] would then be out of range.
double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ler(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The service's shapes, as its first-sign-in backlog writes them: two members, a last message.
Json mensagem(int64_t id, int64_t k, int64_t volta) {
  const std::string n = std::to_string(k);
  // `k` alone ties the message to conversa(k): it makes both the conversation id and the sender
  // id. The content stays distinct per round while k is below 100000; k = 7 with volta = 1 reads
  // "Mensagem 100007 da fila".
  return {{"id", id}, {"publicId", "pub-" + std::to_string(id)}, {"clientMessageId", nullptr},
          {"conversationId", "cnv-acumulo-" + n}, {"senderId", "usr-acumulo-" + n},
          {"sender", {{"name", "Contato " + n}, {"avatarUrl", nullptr}}}, {"type", "TEXT"},
          {"content", "Mensagem " + std::to_string(volta * 100000 + k) + " da fila"}, {"replyToMessageId", nullptr},
          {"replyTo", nullptr}, {"forwardedFromMessageId", nullptr}, {"createdAt", bench::instante(id)},
          {"editedAt", nullptr}, {"deletedAt", nullptr}, {"updatedAt", bench::instante(id)},
          {"attachments", Json::array()}, {"reactions", Json::array()}};
}

Json conversa(int64_t k, int64_t total) {
  const std::string n = std::to_string(k);
  auto usuario = [](const std::string& id, const std::string& nome, const std::string& apelido) {
    return Json{{"userId", id}, {"role", "MEMBER"},
                {"user", {{"id", id}, {"name", nome}, {"username", apelido}, {"avatarUrl", nullptr}}}};
  };
  // The same id and text that gerar gives this conversation's message in its second round: with
  // total = 20001 and k = 0, both are 21001. chamadas_de compares against this id, so the two
  // formulas must change together.
  Json ultima = mensagem(1000 + total + k, k, 1);
  // The unreadCount of 2 matches the two messages gerar writes for each conversation.
  return {{"id", "cnv-acumulo-" + n}, {"type", "DIRECT"}, {"title", "Contato " + n}, {"peerId", "usr-acumulo-" + n},
          {"avatarUrl", nullptr}, {"description", nullptr}, {"createdAt", bench::instante(k)},
          {"updatedAt", ultima["createdAt"]}, {"memberCount", 2},
          {"members", {usuario("usr-demo", "Você Demo", "demo"), usuario("usr-acumulo-" + n, "Contato " + n, "contato" + n)}},
          {"myRole", "MEMBER"}, {"myRights", {{"deleteMessages", false}}},
          {"myPermissions", {{"sendMessages", true}, {"sendStickers", true}}}, {"myRestriction", nullptr},
          {"options", {{"messageTtlSeconds", nullptr}, {"slowModeSeconds", nullptr}, {"onlyAdminsPost", false},
                       {"onlyAdminsEdit", false}}},
          {"reactions", nullptr}, {"draft", nullptr}, {"leftAt", nullptr}, {"isMuted", false}, {"isPinned", false},
          {"isArchived", false}, {"markedUnread", false}, {"unreadCount", 2}, {"lastReadMessageId", nullptr},
          {"deliveredUpToId", nullptr}, {"readUpToId", ultima["id"]}, {"lastMessage", ultima}};
}

// Writes pages of up to 500 entries, all the conversations first and then all the messages. The
// default 20001 conversations make 41 pages, and their 40002 messages 81 more. A count of zero
// makes no pages.
std::vector<std::string> gerar(int64_t conversas) {
  std::vector<std::string> paginas;
  int64_t cursor = 0;
  // Closes one page and turns it into text. The cursor advances by 500 even when the page is not
  // full, so it differs on each page: "s500", "s1000" and so on across both loops.
  auto fechar = [&](Json conversas_, Json mensagens, bool mais) {
    cursor += 500;
    Json p = {{"conversations", std::move(conversas_)}, {"messages", std::move(mensagens)},
              {"removedConversationIds", Json::array()}, {"cursor", "s" + std::to_string(cursor)}, {"hasMore", mais}};
    paginas.push_back(p.dump());
  };
  for (int64_t k = 0; k < conversas; k += 500) {
    Json lista = Json::array();
    for (int64_t j = k; j < std::min(conversas, k + 500); ++j) lista.push_back(conversa(j, conversas));
    // hasMore is true even for the last page of conversations, because the message pages still
    // follow.
    fechar(std::move(lista), Json::array(), true);
  }
  // The whole first round comes before the second, so ids rise through the list and the two
  // messages of a conversation lie `conversas` entries apart, usually on different pages.
  std::vector<Json> todas;
  for (int64_t volta = 0; volta < 2; ++volta) {
    for (int64_t k = 0; k < conversas; ++k) todas.push_back(mensagem(1000 + volta * conversas + k, k, volta));
  }
  for (size_t i = 0; i < todas.size(); i += 500) {
    Json lista = Json::array();
    for (size_t j = i; j < std::min(todas.size(), i + 500); ++j) lista.push_back(todas[j]);
    // Only the last page says there is no more: of 40002 messages, the page at i = 39500 still has
    // more (40000 < 40002), the one at i = 40000 does not.
    fechar(Json::array(), std::move(lista), i + 500 < todas.size());
  }
  return paginas;
}

// One page's calls, as the page makes them.
struct Chamadas {
  // Ready argument texts, one for each call. An empty text means the page needs no such call, and
  // main's `passo` skips it; `cursor` is filled for each page.
  std::string conversas, ja_contadas, novas, cursor;
};

// Builds all argument texts ahead of the rounds, so splitting and serialising the pages never
// enters a measured time.
std::vector<Chamadas> chamadas_de(const std::vector<std::string>& paginas) {
  // Last message id of each conversation seen so far. It lives across pages because a
  // conversation's messages can arrive many pages after the conversation itself.
  std::map<std::string, int64_t> ultimas;
  std::vector<Chamadas> todas;
  for (const auto& texto : paginas) {
    Json p = Json::parse(texto);
    Chamadas c;
    const Json& cvs = p["conversations"];
    if (!cvs.empty()) c.conversas = Json{{"lista", cvs}}.dump();
    // Runs before the page's messages are split, so a conversation and its messages in the same
    // page are matched too. A newer copy replaces the id; a copy with a null lastMessage leaves
    // the earlier one.
    for (const auto& cv : cvs) {
      if (cv.contains("lastMessage") && cv["lastMessage"].is_object()) ultimas[cv["id"]] = cv["lastMessage"]["id"];
    }
    Json ja = Json::array(), novas = Json::array();
    for (const auto& m : p["messages"]) {
      // A message up to its conversation's last message id goes to `ja`; a newer one, or one of a
      // conversation not seen yet, goes to `novas`. For generated conversation 0 of 20001 the last
      // id is 21001, so its messages 1000 and 21001 both go to `ja`. Generated pages therefore
      // make "page" calls only; "sync" calls need pages read from a directory.
      auto u = ultimas.find(m["conversationId"]);
      (u != ultimas.end() && m["id"].get<int64_t>() <= u->second ? ja : novas).push_back(m);
    }
    auto ingerir = [](const Json& msgs, const char* fonte) {
      return Json{{"msgs", msgs}, {"eu", "usr-demo"}, {"aberta", nullptr}, {"fonte", fonte}}.dump();
    };
    if (!novas.empty()) c.novas = ingerir(novas, "sync");
    if (!ja.empty()) c.ja_contadas = ingerir(ja, "page");
    c.cursor = Json{{"chave", "cursor"}, {"valor", p["cursor"]}}.dump();
    todas.push_back(std::move(c));
  }
  return todas;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fonte = argc > 1 ? argv[1] : "20001";
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::string> paginas;
  // A directory name selects stored pages; any other text is read as the number of conversations
  // to generate.
  if (std::filesystem::is_directory(fonte)) {
    std::vector<std::filesystem::path> arquivos;
    for (const auto& e : std::filesystem::directory_iterator(fonte)) {
      if (e.path().extension() == ".json") arquivos.push_back(e.path());
    }
    // directory_iterator promises no order, while chamadas_de depends on it. Paths compare as
    // text, so the page numbers need leading zeros: "p10.json" would sort before "p2.json".
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto& a : arquivos) paginas.push_back(ler(a));
  } else {
    paginas = gerar(std::atoll(fonte.c_str()));
  }
  const auto chamadas = chamadas_de(paginas);

  std::vector<double> total, leitura, por_conversas, por_mensagens, cursor, soma_conversas, soma_mensagens;
  for (int r = 0; r < rodadas; ++r) {
    testes::AppDeTeste app;
    Estado estado;
    Contexto ctx{app, estado, Tarefas::compartilhadas()};
    // Opening the store comes before any clock starts, so schema creation is not part of the
    // round's total.
    if (!testes::chamar(ctx, "banco_abrir", R"({"usuario":"bench"})").ok) return 1;
    double soma = 0, soma_leitura = 0;
    // The per-call samples of all rounds share one vector. These sizes mark where this round
    // begins, so that `somar` adds up its own samples alone.
    const size_t inicio_conversas = por_conversas.size(), inicio_mensagens = por_mensagens.size();
    for (size_t i = 0; i < chamadas.size(); ++i) {
      const auto& c = chamadas[i];
      bench::Relogio so_leitura;
      auto lido = Json::parse(paginas[i]);
      // Read while `lido` is still alive: freeing the parsed tree falls outside both this time and
      // the commands' times.
      soma_leitura += so_leitura.ms();
      // Times one command, including the dispatcher's reading of its arguments. The clock is read
      // before the answer is checked, and a failure ends the whole run, since later figures would
      // come from an incomplete store.
      auto passo = [&](const char* nome, const std::string& args, std::vector<double>* onde) {
        if (args.empty()) return;
        bench::Relogio t;
        auto resposta = testes::chamar(ctx, nome, args);
        const double ms = t.ms();
        if (!resposta.ok) {
          std::fprintf(stderr, "%s: %s\n", nome, resposta.texto.c_str());
          std::exit(1);
        }
        soma += ms;
        if (onde) onde->push_back(ms);
      };
      // The order is part of the measurement: the conversations must be stored before messages
      // that count as already included in them, and the cursor follows the data it stands for. A
      // page with both kinds of message adds two samples to `por_mensagens`.
      passo("gravar_conversas", c.conversas, &por_conversas);
      passo("ingerir", c.novas, &por_mensagens);
      passo("ingerir", c.ja_contadas, &por_mensagens);
      passo("estado_gravar", c.cursor, &cursor);
    }
    total.push_back(soma);
    leitura.push_back(soma_leitura);
    auto somar = [](const std::vector<double>& v, size_t desde) {
      double t = 0;
      for (size_t i = desde; i < v.size(); ++i) t += v[i];
      return t;
    };
    soma_conversas.push_back(somar(por_conversas, inicio_conversas));
    soma_mensagens.push_back(somar(por_mensagens, inicio_mensagens));
  }
  std::printf("%zu páginas, %d rodadas (medianas)\n", paginas.size(), rodadas);
  std::printf("  comandos da loja, todas as páginas: %.0f ms; só ler os textos das páginas: %.0f ms (razão %.1fx)\n",
              mediana(total), mediana(leitura), mediana(total) / mediana(leitura));
  std::printf("  gravar_conversas por página: %.1f ms; ingerir por página: %.1f ms; estado_gravar: %.2f ms\n",
              mediana(por_conversas), mediana(por_mensagens), mediana(cursor));
  // The shared machine's load only ever adds: the fastest round is the steadiest figure to compare.
  std::printf("  rodada mais rápida: comandos %.0f ms (gravar_conversas %.0f ms, ingerir %.0f ms)\n",
              *std::min_element(total.begin(), total.end()), *std::min_element(soma_conversas.begin(), soma_conversas.end()),
              *std::min_element(soma_mensagens.begin(), soma_mensagens.end()));
  return 0;
}
