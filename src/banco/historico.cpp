#include "banco/historico.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <vector>

#include "banco/comandos.h"
#include "banco/conexao.h"
#include "banco/conta.h"
#include "banco/conversas.h"
#include "banco/historico_textos.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "banco/textos.h"
#include "banco/transacao.h"
#include "banco/usuarios.h"

namespace quorla::banco::historico {
namespace {

namespace t = textos_historico;
using Relogio = std::chrono::steady_clock;

// Adds the time since `inicio` to `destino` when measuring.
struct Cronometro {
  std::chrono::nanoseconds* destino;
  Relogio::time_point inicio = Relogio::now();
  ~Cronometro() {
    if (destino) *destino += Relogio::now() - inicio;
  }
};
std::chrono::nanoseconds* campo(Medicoes* m, std::chrono::nanoseconds Medicoes::*f) { return m ? &(m->*f) : nullptr; }

// The open connection belongs to `eu`: its main database file is that account's file. (Estado::conta is
// not consulted, so no second lock is taken under banco, and the file is what the writes will land in.)
bool conexao_da_conta(Conexao& c, const std::string& eu) {
  auto nome = arquivo_do_banco(eu);
  if (!nome) return false;
  const char* arquivo = sqlite3_db_filename(c.bruta(), "main");
  return arquivo != nullptr && std::filesystem::path(arquivo).filename() == nome.valor();
}

struct Contagem {
  int64_t mensagens = 0;
  int64_t conversas = 0;
};

// A message of the package, its row written out before the store is taken: with its id and the same edits
// the import always made (no local attachments or status, no "unavailable" mark of the phone's own).
struct Preparada {
  int64_t id;
  LinhaDaMensagem linha;
};

std::optional<Preparada> preparar(Json& m) {
  auto id = inteiro_de(m, "id");
  if (!id) return std::nullopt;
  m["localAttachments"] = Json::array();
  m["localStatus"] = nullptr;
  m.erase("unavailable");
  return Preparada{*id, linha_da_mensagem(m)};
}

// The ids the store holds between the package's lowest and highest, ascending: one scan of the id index, so
// that each message the store lacks (on a first import, nearly all) is written without a lookup of its own.
Resultado<std::vector<int64_t>> ids_guardados(Conexao& c, const std::vector<Preparada>& mensagens) {
  std::vector<int64_t> ids;
  if (mensagens.empty()) return ids;
  auto [menor, maior] = std::minmax_element(mensagens.begin(), mensagens.end(),
                                            [](const Preparada& a, const Preparada& b) { return a.id < b.id; });
  auto d = c.preparar("SELECT id FROM messages WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
  if (!d) return d.falha();
  d->ligar(1, menor->id).ligar(2, maior->id);
  for (;;) {
    auto linha = d->passo();
    if (!linha) return linha.falha();
    if (!*linha) break;
    auto id = d->inteiro(0);
    if (!id) return id.falha();
    ids.push_back(*id);
  }
  return ids;
}

// Step 13: users, the conversations new to the store, the messages not stored yet (or stored only as an
// unavailable placeholder, whose key the row keeps), then every listed conversation's last message.
Resultado<Contagem> gravar_documento(Conexao& c, const Json& doc, std::vector<Preparada>& mensagens) {
  Contagem n;
  if (auto r = gravar_usuarios(c, lista_de(doc, "users")); !r) return r.falha();

  const Json conversas = lista_de(doc, "conversations");
  std::vector<Json> novas;
  for (const auto& conversa : conversas) {
    auto id = texto_de(conversa, "id");
    if (!id) continue;
    auto guardada = conversa_por_id(c, *id);
    if (!guardada) return guardada.falha();
    if (!*guardada) novas.push_back(conversa);
  }
  n.conversas = int64_t(novas.size());
  if (auto r = aplicar_conversas(c, novas); !r) return r.falha();

  auto guardados = ids_guardados(c, mensagens);
  if (!guardados) return guardados.falha();
  std::unordered_set<int64_t> escritos;  // an id the package repeats is found as a stored one is
  escritos.reserve(mensagens.size());
  for (auto& m : mensagens) {
    if (std::binary_search(guardados->begin(), guardados->end(), m.id) || escritos.contains(m.id)) {
      auto guardada = mensagem_por_id(c, m.id);
      if (!guardada) return guardada.falha();
      if (*guardada && !verdadeiro(**guardada, "unavailable")) continue;
      if (*guardada) {
        if (auto chave = texto_de(**guardada, "key"); chave && *chave != m.linha.chave) {
          auto lida = ler_json(m.linha.data);
          if (!lida) return lida.falha();
          (*lida)["key"] = *chave;
          m.linha = linha_da_mensagem(*lida);
        }
      }
    }
    if (auto r = gravar_linha(c, m.linha); !r) return r.falha();
    escritos.insert(m.id);
    ++n.mensagens;
  }

  for (const auto& conversa : conversas) {
    auto id = texto_de(conversa, "id");
    if (!id) continue;
    auto ultima = ultima_mensagem(c, *id);
    if (!ultima) return ultima.falha();
    if (*ultima) {
      if (auto r = atualizar_conversa(c, **ultima, false); !r) return r.falha();
    }
  }
  return n;
}

// For one transaction, a page cache of `mib` MiB: a package's rows outgrow the connection's usual cache many
// times over, and the pages spilled in the middle of the transaction are written out and read back. The usual
// size comes back afterwards, which lets the extra pages go.
class CacheMaior {
 public:
  CacheMaior(Conexao& c, int mib) : c_(c) {
    {
      auto d = c_.preparar("PRAGMA cache_size");
      if (!d) return;
      auto linha = d->passo();
      if (!linha || !*linha) return;
      auto n = d->inteiro(0);
      if (!n) return;
      antes_ = *n;
    }
    if (!c_.executar_lote("PRAGMA cache_size = " + std::to_string(-1024 * int64_t(mib)))) antes_.reset();
  }
  ~CacheMaior() {
    if (antes_) (void)c_.executar_lote("PRAGMA cache_size = " + std::to_string(*antes_));
  }
  CacheMaior(const CacheMaior&) = delete;
  CacheMaior& operator=(const CacheMaior&) = delete;

 private:
  Conexao& c_;
  std::optional<int64_t> antes_;
};

Saida importar_sem_devolver(Estado& estado, const std::string& chave, const std::string& url, const std::string& eu,
                            const Limites& limites, Medicoes* med) {
  // 1-3. Download the whole package (no lock held).
  std::string pacote;
  {
    Cronometro c{campo(med, &Medicoes::download)};
    http::Limites transferencia = limites.transferencia;
    transferencia.corpo_maximo = limites.pacote_maximo;
    auto baixado = http::baixar(url, transferencia);
    if (!baixado.ok()) return falha(texto_da_falha_de_download(baixado.falha(), limites));
    pacote = std::move(baixado->corpo);
  }
  if (med) med->bytes_do_pacote = pacote.size();

  // 4-9. Key, layout, decryption, decompression, parse and checks.
  auto k = ler_chave(chave);
  if (!k) return falha(t::chave_invalida);
  Json doc;
  std::vector<Preparada> mensagens;
  {
    Resultado<std::string> claro = std::string();
    {
      Cronometro c{campo(med, &Medicoes::decifrar)};
      claro = abrir_pacote(pacote, *k);
    }
    if (!claro.ok()) return claro.falha();
    std::string().swap(pacote);
    // The parser reads the text as it is inflated, once, so the text is never held whole beside the document;
    // the stream is still checked whole (CRC, size bound) before the document counts.
    // Each message becomes its row as it is parsed and its tree is let go, so neither the lock nor the
    // memory holds the parsed messages.
    ColetorDeElementos coletor{
        [&](std::string_view membro) {
          if (membro == "messages") mensagens.clear();
        },
        [&](std::string_view membro, Json& m) {
          if (membro != "messages") return false;
          if (auto p = preparar(m)) mensagens.push_back(std::move(*p));
          return true;
        }};
    uint64_t tamanho = 0;
    Cronometro c{campo(med, &Medicoes::interpretar)};
    auto lido = ler_documento_comprimido(claro.valor(), limites.documento_maximo, &tamanho, &coletor);
    if (!lido.ok()) return lido.falha();
    if (med) med->bytes_do_documento = tamanho;
    doc = std::move(lido.valor());
  }

  // 10-15. Under the lock: the account checks, then one immediate transaction.
  auto guarda = estado.banco.travar();
  Cronometro na_trava{campo(med, &Medicoes::trava)};
  if (!*guarda) return falha(textos::banco_fechado);
  Conexao& c = **guarda;
  auto dono = texto_de(doc, "userId");
  if (!dono || *dono != eu || !conexao_da_conta(c, eu)) return falha(t::outra_conta);

  Cronometro na_transacao{campo(med, &Medicoes::transacao)};
  CacheMaior cache(c, 64);
  auto contagem = em_transacao(c, [&] { return gravar_documento(c, doc, mensagens); });
  if (!contagem.ok()) return contagem.falha();
  JsonOrdenado resposta;
  resposta["mensagens"] = contagem->mensagens;
  resposta["conversas"] = contagem->conversas;
  return Resposta(resposta);
}

}  // namespace

Saida importar(Estado& estado, const std::string& chave, const std::string& url, const std::string& eu,
               const Limites& limites, Medicoes* med) {
  auto saida = importar_sem_devolver(estado, chave, url, eu, limites, med);
  // The package, its rows and the larger page cache were hundreds of MiB, freed by now in small blocks that
  // the allocator keeps for later: they go back to the system, or the program would hold them for its whole run.
  malloc_trim(0);
  return saida;
}

}  // namespace quorla::banco::historico

namespace quorla::comandos {

Saida importar_historico(Estado& estado, const Texto& chave, const Texto& url, const Texto& eu) {
  return banco::historico::importar(estado, chave, url, eu, banco::historico::Limites{});
}

}  // namespace quorla::comandos
