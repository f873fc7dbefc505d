// midia_faxina with a real store: aged entries, one still mentioned by a stored message, and the orphan test.
#include <gtest/gtest.h>

#include "apoio/conta_de_midia.h"
#include "banco/conexao.h"
#include "midia/orfaos.h"
#include "midia/pasta.h"
#include "midia/provisorios.h"

namespace quorla::testes {
namespace {

// Checks which provisional entries midia_faxina removes: those at least an hour old whose id is
// valid and not mentioned by a stored message. The store must be opened before messages are
// inserted, and the registry is written directly so that the ages can be chosen. The last test
// calls the orphan check by itself to pin down its limits.
class Faxina : public ::testing::Test, public ContaDeMidia {
 protected:
  // A failed ASSERT here leaves only this helper, and the calling test goes on.
  void abrir_banco() {
    auto r = chamar(ctx, "banco_abrir", R"({"usuario":"u1"})");
    ASSERT_TRUE(r.ok) << r.texto;
  }
  void guardar_mensagem(const std::string& chave, const std::string& data) {
    auto banco = estado.banco.travar();
    auto d = (*banco)->preparar(
        "INSERT INTO messages (key, conversation_id, sender_id, type, created_at, updated_at, data) "
        "VALUES (?1, 'c1', 'u2', 'IMAGE', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', ?2)");
    ASSERT_TRUE(d.ok()) << d.erro();
    d->ligar(1, chave).ligar(2, data);
    ASSERT_TRUE(d->executar().ok());
  }
  midia::Provisorios registro() {
    std::lock_guard g(midia::trava_provisorios());
    return midia::ler_provisorios(pasta());
  }
};

TEST_F(Faxina, RemoveSoOsAbandonados) {
  abrir_banco();
  // The message mentions the id in lower case while the registry has BB-01; the match must ignore
  // case.
  guardar_mensagem("u2:x", R"({"attachments":[{"id":"bb-01","mimeType":"image/png"}],"content":"oi"})");
  const uint64_t agora = midia::agora_em_segundos();
  // aa is two hours old and cc exactly one, so both go. BB-01 is mentioned, dd is too recent and
  // ee lies in the future. The last two are old enough but are not valid ids, so they stay in the
  // registry.
  midia::Provisorios p = {{"aa", agora - 7200}, {"BB-01", agora - 7200}, {"cc", agora - 3600},
                          {"dd", agora - 3000}, {"ee", agora + 5000},    {"não-id", agora - 7200},
                          {"a%", agora - 7200}};
  fs::create_directories(pasta());
  {
    std::lock_guard g(midia::trava_provisorios());
    midia::gravar_provisorios(pasta(), p);
  }
  // aab.png only shares a prefix with aa and must survive its removal.
  for (const char* n : {"aa.png", "aa.mini.jpg", "BB-01.png", "cc.bin", "dd.png", "ee.png", "aab.png"})
    gravar(pasta() / n, "x");

  auto r = chamar(ctx, "midia_faxina", "{}");
  ASSERT_TRUE(r.ok) << r.texto;
  // Counts entries and not files: aa had two files but adds one.
  EXPECT_EQ(r.texto, "2");
  for (const char* n : {"aa.png", "aa.mini.jpg", "cc.bin"}) EXPECT_FALSE(fs::exists(pasta() / n)) << n;
  for (const char* n : {"BB-01.png", "dd.png", "ee.png", "aab.png"}) EXPECT_TRUE(fs::exists(pasta() / n)) << n;
  p.erase("aa");
  p.erase("cc");
  EXPECT_EQ(registro(), p);

  EXPECT_EQ(chamar(ctx, "midia_faxina", "{}").texto, "0");
}

TEST_F(Faxina, PastaAusenteEBancoFechado) {
  EXPECT_EQ(chamar(ctx, "midia_faxina", "{}").texto, "0");  // no folder: the store is not asked
  fs::create_directories(pasta());
  // The account is checked first, then the folder, then the store, so each message appears only
  // once the earlier steps pass.
  EXPECT_EQ(chamar(ctx, "midia_faxina", "{}").texto, "Banco local ainda não foi aberto");
  fechar_conta();
  EXPECT_EQ(chamar(ctx, "midia_faxina", "{}").texto, "Nenhuma conta aberta");
}

TEST_F(Faxina, TesteDeOrfao) {
  abrir_banco();
  guardar_mensagem("u2:y", R"({"attachments":[{"id":"CAFE"}]})");
  // The lock is held to the end of the test because c refers to the connection it guards.
  auto banco = estado.banco.travar();
  auto& c = **banco;
  // An age of 3599 seconds is too young and 3600 is enough. A time in the future, as after a clock
  // change, never counts as old.
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "ab", 10000 - 3599));
  EXPECT_TRUE(midia::provisorio_orfao(10000, c, "ab", 10000 - 3600));
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "ab", 20000));
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "cafe", 0));
  // Both are old enough and no message mentions them, yet they are not valid ids and so are never
  // orphans.
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "", 0));
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "_", 0));
  ASSERT_TRUE(c.executar_lote("DROP TABLE messages").ok());
  EXPECT_FALSE(midia::provisorio_orfao(10000, c, "ab", 0));  // a database error keeps the entry
}

}  // namespace
}  // namespace quorla::testes
