// Opening, switching and deleting an account's store; sync state; users.
#include <unistd.h>

#include <fstream>
#include <set>

#include "banco/conta.h"
#include "banco/conexao.h"
#include "banco/json_leitura.h"
#include "banco/transacao.h"
#include "banco/usuarios.h"
#include "base_do_banco.h"

namespace quorla {
namespace {

namespace fs = std::filesystem;
using testes::BaseDoBanco;

// Checks the life of an account's store, from opening through switching to deletion, and the layer
// beneath it. The `Armazem` tests mostly run commands against the shared `estado`, then look at
// the files on disk or run SQL on a named account's database, which need not be the open one. A
// failed open leaves the former account open, while a deletion closes it even when the given name
// is refused. The `Camada` tests use a bare connection in a temporary folder to fix the rules for
// transactions and statements, and the last test covers the strict JSON member readers.
class Armazem : public BaseDoBanco {};

// Compared as a whole text, so a change to the wording of this error has to be made here too.
const char* const sem_banco = "Banco local ainda não foi aberto";

TEST_F(Armazem, AbrirCriaOArquivoEOEsquemaVersao1) {
  EXPECT_TRUE(ok("banco_abrir", {{"usuario", "a-B-9"}}).is_null());
  EXPECT_TRUE(fs::exists(app.dados() / "chat-a-B-9.db"));
  // A write with the store still open makes sure that the log and its index file exist; SQLite
  // normally removes both when the last connection closes.
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "c1"}});
  EXPECT_TRUE(fs::exists(app.dados() / "chat-a-B-9.db-wal"));
  EXPECT_TRUE(fs::exists(app.dados() / "chat-a-B-9.db-shm"));
  EXPECT_EQ(numero("PRAGMA user_version", "a-B-9"), 1);
  std::set<std::string> nomes;
  auto c = espiar("a-B-9");
  // The name filter leaves out SQLite's own objects, such as the automatic indexes behind UNIQUE
  // and some primary keys.
  auto d = c->preparar("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%'");
  while (*d->passo()) nomes.insert(*d->texto(0));
  // Whole sets are compared, so an extra table or index fails the test just as a missing one does.
  EXPECT_EQ(nomes, (std::set<std::string>{"conversations", "messages", "users", "sync_state", "idx_conv_list",
                                          "idx_msg_conv_id", "idx_msg_public", "idx_msg_pending"}));
  EXPECT_EQ(*texto("PRAGMA journal_mode", "a-B-9"), "wal");
  EXPECT_EQ(estado.conta_aberta(), "a-B-9");
}

TEST_F(Armazem, ContaInvalidaNaoAbreNada) {
  // The account becomes part of a file name ("a" gives chat-a.db), so a slash, for one, would
  // point into another folder.
  for (const char* id : {"", "ab_c", "a.b", "jo\xc3\xa3o", " ab", "a b", "a/b", "..", "a\nb"}) {
    EXPECT_EQ(erro("banco_abrir", {{"usuario", id}}), "Conta inválida") << id;
  }
  EXPECT_FALSE(estado.conta_aberta());
  EXPECT_EQ(erro("usuarios"), sem_banco);
  // Only the data folder itself may have been created.
  EXPECT_TRUE(fs::is_empty(app.dados()));
}

TEST_F(Armazem, RegraDaContaENomesDosArquivos) {
  EXPECT_EQ(*banco::arquivo_do_banco("a-B-9"), "chat-a-B-9.db");
  EXPECT_EQ(banco::arquivo_do_banco("é").erro(), "Conta inválida");
  EXPECT_EQ(banco::sem_extensao_db("chat-a.db"), "chat-a");
  // Repeated extensions go too, not just the last one.
  EXPECT_EQ(banco::sem_extensao_db("chat-a.db.db"), "chat-a");
  EXPECT_EQ(banco::sem_extensao_db("chat-a"), "chat-a");
}

TEST_F(Armazem, ReabrirNaoCriaOEsquemaDeNovo) {
  // A file already at version 1 (or 7) runs no CREATE: a table dropped by hand stays dropped.
  for (int versao : {1, 7}) {
    const std::string id = "v" + std::to_string(versao);
    abrir(id);
    // Dropping the table by hand leaves a mark: if the next opening ran the schema again,
    // `sync_state` would be back.
    sql("DROP TABLE sync_state; PRAGMA user_version = " + std::to_string(versao) + ";", id);
    abrir(id);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_state'", id), 0);
    // A version above the known one is kept as it is, so 7 is not lowered to 1.
    EXPECT_EQ(numero("PRAGMA user_version", id), versao);
    EXPECT_NE(erro("estado_ler", {{"chave", "x"}}).find("sync_state"), std::string::npos);
  }
}

TEST_F(Armazem, AbrirDuasVezesMantemOsDados) {
  abrir("a");
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "c1"}});
  abrir("a");
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), "c1");
}

TEST_F(Armazem, AbrirOutraContaTrocaOBanco) {
  abrir("a");
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de a"}});
  abrir("b");
  EXPECT_EQ(estado.conta_aberta(), "b");
  EXPECT_TRUE(ok("estado_ler", {{"chave", "k"}}).is_null());
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de b"}});
  // Account "b" is open here, so this reads the file of "a" and shows that writing the same key in
  // "b" did not touch it.
  EXPECT_EQ(*texto("SELECT value FROM sync_state WHERE key = 'k'", "a"), "de a");
  EXPECT_EQ(*texto("SELECT value FROM sync_state WHERE key = 'k'", "b"), "de b");
}

TEST_F(Armazem, FalhaDoMotorMantemOBancoAnterior) {
  abrir("a");
  // The name "pasta" passes the account rule, so the failure has to come from SQLite, which cannot
  // open a folder as a database.
  fs::create_directories(arquivo("pasta"));  // the database path is a folder
  auto texto = erro("banco_abrir", {{"usuario", "pasta"}});
  EXPECT_FALSE(texto.empty());
  EXPECT_NE(texto, "Conta inválida");
  EXPECT_EQ(estado.conta_aberta(), "a");
  // A null answer, rather than an error, shows that the connection of "a" still works; the key was
  // simply not written.
  EXPECT_TRUE(ok("estado_ler", {{"chave", "k"}}).is_null());
}

TEST_F(Armazem, ApagarRemoveArquivosEPastaDeMidia) {
  abrir("a");
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "c"}});
  // The media folder carries the database's file name without its extension. The nested folder
  // makes a plain, non-recursive removal fail.
  fs::create_directories(app.dados() / "midia" / "chat-a" / "sub");
  std::ofstream(app.dados() / "midia" / "chat-a" / "f.jpg") << "x";
  // Another account's files stay.
  abrir("b");
  // Going to "b" and back leaves chat-b.db on disk while "a" is the open account when it is
  // deleted.
  abrir("a");
  EXPECT_TRUE(ok("banco_apagar", {{"usuario", "a"}}).is_null());
  for (const char* f : {"chat-a.db", "chat-a.db-wal", "chat-a.db-shm"}) EXPECT_FALSE(fs::exists(app.dados() / f)) << f;
  EXPECT_FALSE(fs::exists(app.dados() / "midia" / "chat-a"));
  EXPECT_TRUE(fs::exists(app.dados() / "chat-b.db"));
  EXPECT_FALSE(estado.conta_aberta());
  for (const auto& [cmd, args] : testes::comandos_do_banco()) EXPECT_EQ(erro(cmd, args), sem_banco) << cmd;
  abrir("a");  // a fresh, empty store
  EXPECT_TRUE(ok("estado_ler", {{"chave", "cursor"}}).is_null());
}

TEST_F(Armazem, ApagarComContaInvalidaFechaMasNaoApagaNada) {
  abrir("a");
  // The refused name still closes the open store, so "a" keeps its file but must be opened again
  // before use.
  EXPECT_EQ(erro("banco_apagar", {{"usuario", "ab_c"}}), "Conta inválida");
  EXPECT_FALSE(estado.conta_aberta());
  EXPECT_EQ(erro("usuarios"), sem_banco);
  EXPECT_TRUE(fs::exists(arquivo("a")));
}

TEST_F(Armazem, ApagarContaQueNuncaExistiu) {
  EXPECT_TRUE(ok("banco_apagar", {{"usuario", "nunca"}}).is_null());
}

TEST_F(Armazem, ApagarAvisaDeFalhaQueNaoSejaArquivoAusente) {
  // A companion path that is a non-empty folder cannot be removed as a file.
  fs::create_directories(app.dados() / "chat-a.db-wal" / "dentro");
  std::ofstream(app.dados() / "chat-a.db") << "x";
  ::testing::internal::CaptureStderr();
  // The command still answers with success; the failed removal shows up only as a warning on
  // stderr.
  EXPECT_TRUE(ok("banco_apagar", {{"usuario", "a"}}).is_null());
  std::string aviso = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(aviso.find("chat-a.db-wal"), std::string::npos) << aviso;
  EXPECT_FALSE(fs::exists(app.dados() / "chat-a.db"));  // the other deletions still ran
  // Missing files are not worth a word.
  ::testing::internal::CaptureStderr();
  ok("banco_apagar", {{"usuario", "nunca"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Armazem, EstadoDeSincronia) {
  abrir();
  EXPECT_TRUE(ok("estado_ler", {{"chave", "nunca"}}).is_null());
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "abc"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), "abc");
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", nullptr}});
  EXPECT_TRUE(ok("estado_ler", {{"chave", "cursor"}}).is_null());
  // Reading gives null both for a stored null and for a missing row, so the row is counted to tell
  // them apart.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM sync_state WHERE key = 'cursor' AND value IS NULL"), 1);
  ok("estado_gravar", {{"chave", "eu"}});  // a missing valor counts as null
  EXPECT_EQ(numero("SELECT COUNT(*) FROM sync_state WHERE key = 'eu' AND value IS NULL"), 1);
  // Texts that look like SQL are only data.
  ok("estado_gravar", {{"chave", "x'); DROP TABLE users; --"}, {"valor", "'"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "x'); DROP TABLE users; --"}}), "'");
  EXPECT_TRUE(ok("usuarios").is_array());
}

TEST_F(Armazem, UsuariosMescladosPorJsonMergePatch) {
  abrir();
  gravar_usuarios({{{"id", "u1"}, {"name", "Ana"}, {"avatarUrl", "x"}, {"bio", "b"}}});
  // In a merge patch a null removes the member and an absent one is left alone: avatarUrl goes,
  // bio stays and name is replaced.
  gravar_usuarios({{{"id", "u1"}, {"name", "Ana B"}, {"avatarUrl", nullptr}}});
  // Entries without a text id and a text name are skipped, and they do not stop u5, last in the
  // same batch, from being stored.
  gravar_usuarios({{{"id", "u2"}}, {{"id", "u3"}, {"name", 5}}, {{"id", 4}, {"name", "N"}}, 7,
                   {{"id", "u5"}, {"name", "E"}}});
  // Repeated copies in one batch end as the copies written one by one: the first inserts the row as given
  // (its null member stays), the later ones patch it.
  const Json f{{"id", "u6"}, {"name", "F"}};
  const Json f_nula{{"id", "u6"}, {"name", "F"}, {"avatarUrl", nullptr}};
  const Json g{{"id", "u7"}, {"name", "G"}, {"bio", "g"}};
  // For u6 the first copy stores the null and the next `f_nula` removes it. For u7 the name goes
  // G, G2, G. Skipping a copy because an equal one came earlier in the batch would leave the null
  // in u6 and G2 in u7.
  gravar_usuarios({f_nula, g, f, f_nula, f, {{"id", "u7"}, {"name", "G2"}}, g});
  auto lista = ok("usuarios");
  std::map<std::string, Json> por_id;
  for (auto& u : lista) por_id[u["id"]] = u;
  // The four are u1, u5, u6 and u7. The check comes first because indexing the map with a missing
  // id would add an empty entry.
  ASSERT_EQ(por_id.size(), 4u) << lista;
  EXPECT_EQ(por_id["u6"], (Json{{"id", "u6"}, {"name", "F"}})) << lista;
  EXPECT_EQ(*texto("SELECT name FROM users WHERE id = 'u7'"), "G");
  EXPECT_EQ(por_id["u7"], g);
  EXPECT_EQ(por_id["u1"], (Json{{"id", "u1"}, {"name", "Ana B"}, {"bio", "b"}}));
  EXPECT_EQ(*texto("SELECT name FROM users WHERE id = 'u1'"), "Ana B");
  EXPECT_EQ(por_id["u5"]["name"], "E");
}

TEST_F(Armazem, UsuariosDeixaDeForaDadosIlegiveis) {
  abrir();
  // Row b is not JSON and row d holds a BLOB instead of text, so both are left out. Row c is
  // returned although it is an array, since any readable JSON passes.
  sql("INSERT INTO users (id, name, data) VALUES ('a', 'A', '{\"id\":\"a\"}'), ('b', 'B', 'não é json'), "
      "('c', 'C', '[1]'), ('d', 'D', X'7B7D');");
  auto lista = ok("usuarios");
  EXPECT_EQ(lista, (Json{{{"id", "a"}}, {1}})) << lista;
}

TEST_F(Armazem, UsuariosRelataFalhaNoMeioDaLeitura) {
  abrir("a");
  // Twenty users of about 1.5 KB each fill several pages in insertion order.
  std::vector<Json> lista;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(100 + i);
    lista.push_back({{"id", "u" + n}, {"name", "marca-" + n}, {"bio", std::string(1500, 'x')}});
  }
  gravar_usuarios(lista);
  abrir("b");  // closing a's connection checkpoints its log into the file

  // Break the page that holds user 115: the rows before it still read.
  std::fstream f(arquivo("a"), std::ios::in | std::ios::out | std::ios::binary);
  std::string tudo((std::istreambuf_iterator<char>(f)), {});
  const size_t pagina = 4096;
  // The closing quote makes the search hit the name inside the JSON text, not the bare value of
  // the name column.
  size_t onde = tudo.find("marca-115\"");
  ASSERT_NE(onde, std::string::npos);
  // Integer division rounds down to the start of the page: offset 10000 gives 2 * 4096 = 8192.
  size_t inicio = onde / pagina * pagina;
  // On every page but the first, a b-tree page starts with its type byte, and 0x0D marks a table
  // leaf. Without this check the test could damage some other page and fail for the wrong reason.
  ASSERT_EQ(static_cast<unsigned char>(tudo[inicio]), 0x0D) << "expected a table leaf page";
  // The seek is also what lets a file stream switch from reading to writing.
  f.seekp(static_cast<std::streamoff>(inicio));
  f.put(static_cast<char>(0x55));  // not a page type
  f.close();

  abrir("a");
  // Rows ahead of the damaged page were read without trouble, yet the command must answer with the
  // error and not with a shortened list.
  auto texto = erro("usuarios");
  EXPECT_NE(texto.find("malformed"), std::string::npos) << texto;
}

TEST_F(Armazem, UsuarioComDataIlegivelParaAGravacao) {
  abrir();
  sql("INSERT INTO users (id, name, data) VALUES ('u1', 'A', 'quebrado');");
  auto g = estado.banco.travar();
  // u1 already has a row, so its new copy is patched onto the stored text. That text is not JSON,
  // so the call fails instead of replacing it.
  auto r = banco::gravar_usuarios(**g, std::vector<Json>{{{"id", "u0"}, {"name", "Z"}}, {{"id", "u1"}, {"name", "B"}},
                                                          {{"id", "u2"}, {"name", "C"}}});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.erro().find("malformed JSON"), std::string::npos) << r.erro();
}

// ---- the thin layer ----

class Camada : public ::testing::Test {
 protected:
  // Declared before the connection because members are destroyed in reverse order: the connection
  // closes while its folder object still exists.
  testes::PastaTemporaria pasta;
  std::unique_ptr<banco::Conexao> c = banco::Conexao::abrir(pasta.caminho() / "t.db").valor();
};

TEST_F(Camada, CommitQueFalhaDesfazATransacao) {
  ASSERT_TRUE(c->executar_lote("PRAGMA foreign_keys = ON; CREATE TABLE p (id INTEGER PRIMARY KEY); "
                               "CREATE TABLE f (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);").ok());
  auto r = banco::em_transacao(*c, [&]() -> Feito { return c->executar_lote("INSERT INTO f VALUES (7)"); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "FOREIGN KEY constraint failed");
  // SQLite keeps the transaction open when a COMMIT fails this way, so `em_transacao` has to roll
  // it back itself or the next BEGIN would fail.
  EXPECT_FALSE(c->em_transacao());
  auto d = c->preparar("SELECT COUNT(*) FROM f");
  ASSERT_TRUE(*d->passo());
  EXPECT_EQ(*d->inteiro(0), 0);
  // The next transaction starts normally.
  EXPECT_TRUE(banco::em_transacao(*c, [&]() -> Feito { return c->executar_lote("INSERT INTO p VALUES (1)"); }).ok());
}

TEST_F(Camada, TrabalhoQueFalhaDesfaz) {
  ASSERT_TRUE(c->executar_lote("CREATE TABLE t (x INTEGER UNIQUE)").ok());
  // The first insert works and the second breaks the UNIQUE rule; a count of 0 afterwards shows
  // that the first was undone as well.
  auto r = banco::em_transacao(*c, [&]() -> Feito {
    QUORLA_TENTAR(c->executar_lote("INSERT INTO t VALUES (1)"));
    return c->executar_lote("INSERT INTO t VALUES (1)");
  });
  EXPECT_EQ(r.erro(), "UNIQUE constraint failed: t.x");
  EXPECT_FALSE(c->em_transacao());
  auto d = c->preparar("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(*d->passo());
  EXPECT_EQ(*d->inteiro(0), 0);
}

TEST_F(Camada, DeclaracoesDoCacheEAninhadas) {
  ASSERT_TRUE(c->executar_lote("CREATE TABLE t (x INTEGER, s TEXT); INSERT INTO t VALUES (1, 'a'), (2, NULL);").ok());
  const char* sql = "SELECT x, s FROM t WHERE x >= ? ORDER BY x";
  auto fora = c->preparar(sql);
  // Parameters are numbered from 1 and columns from 0, as in SQLite.
  fora->ligar(1, int64_t{1});
  ASSERT_TRUE(*fora->passo());
  {
    auto dentro = c->preparar(sql);  // the cached one is busy: a fresh one
    dentro->ligar(1, int64_t{2});
    ASSERT_TRUE(*dentro->passo());
    EXPECT_EQ(*dentro->inteiro(0), 2);
    // Row 2 has a NULL in s: `texto_opcional` succeeds with no value, while `texto` treats the
    // same column as an error.
    EXPECT_FALSE(dentro->texto_opcional(1)->has_value());
    EXPECT_FALSE(dentro->texto(1).ok());  // NULL is not a text
    EXPECT_FALSE(dentro->inteiro(1).ok());
  }
  // The outer statement still stands on row 1, so running the same SQL inside did not move or
  // reset it.
  EXPECT_EQ(*fora->inteiro(0), 1);
  EXPECT_EQ(*fora->texto(1), "a");
  EXPECT_FALSE(fora->inteiro(1).ok());  // a text is not an integer
  // A statement run again after reiniciar(), and a text read without a copy.
  auto d = c->preparar("SELECT s FROM t WHERE x = ?");
  d->ligar(1, int64_t{1});
  ASSERT_TRUE(*d->passo());
  EXPECT_EQ(*d->texto_vista(0), "a");
  // SQLite refuses new bindings on a statement that has been stepped and not reset. A view taken
  // from the old row must not be used after this.
  d->reiniciar();
  d->ligar(1, int64_t{2});
  ASSERT_TRUE(*d->passo());
  EXPECT_TRUE(d->nula(0));
  // The end of the rows is a successful answer of false, not an error.
  EXPECT_FALSE(*d->passo());
  auto erro = c->preparar("SELEC 1");
  EXPECT_FALSE(erro.ok());
  EXPECT_NE(erro.erro().find("syntax error"), std::string::npos);
}

TEST(LeitoresJson, MembrosEstritos) {
  Json v = Json::parse(R"({"t":"x","n":5,"neg":-3,"f":1.0,"e":1e3,"big":9223372036854775808,
                          "max":9223372036854775807,"l":[1],"o":{},"nulo":null,"b":true})");
  EXPECT_EQ(banco::texto_de(v, "t"), "x");
  EXPECT_FALSE(banco::texto_de(v, "n"));
  EXPECT_FALSE(banco::texto_de(v, "ausente"));
  EXPECT_EQ(banco::inteiro_de(v, "n"), 5);
  EXPECT_EQ(banco::inteiro_de(v, "neg"), -3);
  EXPECT_EQ(banco::inteiro_de(v, "max"), INT64_MAX);
  // 1.0 and 1e3 are whole numbers but are parsed as floating point, and "big" is one above
  // INT64_MAX, so none of them counts as an integer.
  for (const char* k : {"f", "e", "big", "t", "nulo", "b", "ausente"}) EXPECT_FALSE(banco::inteiro_de(v, k)) << k;
  EXPECT_EQ(banco::lista_de(v, "l"), Json::array({1}));
  EXPECT_EQ(banco::lista_de(v, "o"), Json::array());
  EXPECT_EQ(banco::lista_de(v, "ausente"), Json::array());
  // On a value that is not an object the readers answer with nothing, and "0" is not taken as an
  // index into the list.
  Json lista = Json::array({1});
  EXPECT_FALSE(banco::texto_de(lista, "0"));
  EXPECT_FALSE(banco::inteiro_de(Json("x"), "n"));
  EXPECT_TRUE(banco::verdadeiro(v, "b"));
  // The number 5 does not count as true; the member has to be a JSON boolean.
  EXPECT_FALSE(banco::verdadeiro(v, "n"));
}

}  // namespace
}  // namespace quorla
