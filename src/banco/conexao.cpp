/*
 * Runs SQL on one SQLite connection and turns engine codes into Resultado values.
 * Conexao::preparar hands out a Declaracao, borrowed from the cache or owning its statement; the
 * caller binds, steps, then reads columns of the current row. The two classes share the cache
 * entry's em_uso flag, raised while a Declaracao holds the statement and lowered when it is
 * destroyed. A binding error waits inside the Declaracao until passo returns it, so ligar calls
 * can be chained without a check after each.
 */
#include "banco/conexao.h"

#include "base/expediente.h"

namespace quorla::banco {

// ---- Declaracao ----

Declaracao::Declaracao(Conexao& conexao, sqlite3_stmt* stmt, bool* em_uso, bool propria)
    : conexao_(&conexao), stmt_(stmt), em_uso_(em_uso), propria_(propria) {
  // Raised at once, so a nested preparar of the same text sees the entry as busy and compiles its
  // own statement.
  if (em_uso_ != nullptr) *em_uso_ = true;
}

Declaracao::Declaracao(Declaracao&& outra) noexcept
    : conexao_(outra.conexao_),
      stmt_(outra.stmt_),
      em_uso_(outra.em_uso_),
      propria_(outra.propria_),
      erro_de_ligacao_(std::move(outra.erro_de_ligacao_)) {
  // A null stmt_ turns the source's destructor into a no-op; otherwise the statement would be
  // reset, or finalised, while the new object still uses it.
  outra.stmt_ = nullptr;
  outra.em_uso_ = nullptr;
  outra.propria_ = false;
}

Declaracao::~Declaracao() {
  if (stmt_ == nullptr) return;
  if (propria_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // The reset ends a run left halfway, and it keeps the bindings, hence the separate clear. The
  // flag falls last, when the statement is ready to be lent again.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (em_uso_ != nullptr) *em_uso_ = false;
}

namespace {
Declaracao& verificar(Declaracao& d, int rc, std::string& erro, sqlite3* db) {
  // Only the first failure is kept: if parameter 1 fails and parameter 2 binds, the text still
  // tells of parameter 1. It is copied now because later engine calls may replace the message.
  if (rc != SQLITE_OK && erro.empty()) erro = sqlite3_errmsg(db);
  return d;
}
}  // namespace

Declaracao& Declaracao::ligar(int i, std::string_view texto) {
  // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's text may go before the step.
  // A view whose data() is null binds NULL, not an empty text.
  int rc = sqlite3_bind_text64(stmt_, i, texto.data(), texto.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return verificar(*this, rc, erro_de_ligacao_, conexao_->bruta());
}

Declaracao& Declaracao::ligar(int i, int64_t n) {
  return verificar(*this, sqlite3_bind_int64(stmt_, i, n), erro_de_ligacao_, conexao_->bruta());
}

Declaracao& Declaracao::ligar(int i, std::nullopt_t) {
  return verificar(*this, sqlite3_bind_null(stmt_, i), erro_de_ligacao_, conexao_->bruta());
}

Declaracao& Declaracao::ligar(int i, const std::optional<std::string>& texto) {
  return texto ? ligar(i, std::string_view(*texto)) : ligar(i, std::nullopt);
}

Declaracao& Declaracao::ligar(int i, const std::optional<int64_t>& n) {
  return n ? ligar(i, *n) : ligar(i, std::nullopt);
}

Resultado<bool> Declaracao::passo() {
  // A statement with a failed binding is never stepped; it keeps failing with the same text until
  // reiniciar clears it.
  if (!erro_de_ligacao_.empty()) return falha(erro_de_ligacao_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return falha(sqlite3_errmsg(conexao_->bruta()));
}

Feito Declaracao::executar() {
  // Rows, if there are any, are stepped over unread; the loop ends at the first failure or when
  // the statement is done.
  for (;;) {
    auto r = passo();
    if (!r) return r.falha();
    if (!*r) return feito();
  }
}

void Declaracao::reiniciar() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  erro_de_ligacao_.clear();
}

bool Declaracao::nula(int coluna) const { return sqlite3_column_type(stmt_, coluna) == SQLITE_NULL; }

Falha Declaracao::tipo_invalido(int coluna, const char* esperado) const {
  const char* nome = sqlite3_column_name(stmt_, coluna);
  const char* tipos[] = {"?", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
  int t = sqlite3_column_type(stmt_, coluna);
  // The engine numbers its storage classes 1 to 5 in the order of the table, so a TEXT column
  // gives t = 3 and "TEXT"; index 0 catches any other value.
  return falha("Tipo de coluna inválido: " + std::string(tipos[t >= 1 && t <= 5 ? t : 0]) + " na coluna " +
               std::to_string(coluna) + " (" + (nome ? nome : "?") + "), esperado " + esperado);
}

Resultado<std::string_view> Declaracao::texto_vista(int coluna) const {
  // Checked before the read, since sqlite3_column_text would convert a number to text instead of
  // failing.
  if (sqlite3_column_type(stmt_, coluna) != SQLITE_TEXT) return tipo_invalido(coluna, "TEXT");
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, coluna));
  // The length is asked after the text, so it counts the UTF-8 bytes just returned, and a text
  // holding a zero byte keeps its full length.
  return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, coluna)));
}

Resultado<std::string> Declaracao::texto(int coluna) const {
  auto v = texto_vista(coluna);
  if (!v) return v.falha();
  return std::string(*v);
}

Resultado<std::optional<std::string>> Declaracao::texto_opcional(int coluna) const {
  // Only NULL becomes an empty optional; another wrong storage class still fails through texto.
  if (nula(coluna)) return std::optional<std::string>{};
  auto t = texto(coluna);
  if (!t) return t.falha();
  return std::optional<std::string>(std::move(*t));
}

Resultado<int64_t> Declaracao::inteiro(int coluna) const {
  if (sqlite3_column_type(stmt_, coluna) != SQLITE_INTEGER) return tipo_invalido(coluna, "INTEGER");
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, coluna));
}

Resultado<std::optional<int64_t>> Declaracao::inteiro_opcional(int coluna) const {
  if (nula(coluna)) return std::optional<int64_t>{};
  auto n = inteiro(coluna);
  if (!n) return n.falha();
  return std::optional<int64_t>(*n);
}

// ---- Conexao ----

Resultado<std::unique_ptr<Conexao>> Conexao::abrir(const std::filesystem::path& arquivo) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(arquivo.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // text is copied before the close; without a handle it comes from the code alone.
    std::string texto = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return falha(std::move(texto));
  }
  // From here the Conexao owns the handle, so the early returns below close it through the
  // destructor.
  auto c = std::make_unique<Conexao>(Chave{}, db);
  if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK) return falha(c->erro());
  // A page of a sync appends some 250 pages to the write-ahead log, most of them the same index and
  // conversation pages as the page before: checkpointing every 4,000 pages (16 MiB) rather than the engine's
  // 1,000 copies such a page into the database once where it copied it four times.
  if (sqlite3_wal_autocheckpoint(db, 4000) != SQLITE_OK) return falha(c->erro());
  // Once the program quits, a running statement is interrupted (its transaction rolls back).
  sqlite3_progress_handler(db, 1000, [](void*) { return trabalho_cancelado() ? 1 : 0; }, nullptr);
  return c;
}

Conexao::~Conexao() {
  cache_.clear();  // every statement is finalised before the close
  // A failure to close is ignored; should a statement still be alive, the engine frees the
  // connection when that statement goes.
  if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
}

Resultado<Declaracao> Conexao::preparar(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second.em_uso) {
    return Declaracao(*this, it->second.stmt.get(), &it->second.em_uso, false);
  }
  sqlite3_stmt* stmt = nullptr;
  // The persistent hint goes only to a statement about to enter the cache; the spare made while
  // the cached one is busy is short-lived.
  const unsigned persistente = it == cache_.end() ? SQLITE_PREPARE_PERSISTENT : 0;
  // No tail pointer is passed, so just the first statement of the text is compiled; several at
  // once go through executar_lote.
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), persistente, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string texto = erro();
    // The offset is negative when the error points to no place in the text, and is then left out.
    int deslocamento = sqlite3_error_offset(db_);
    if (deslocamento >= 0) texto += " (posição " + std::to_string(deslocamento) + ")";
    sqlite3_finalize(stmt);
    return falha(std::move(texto));
  }
  // A text that is blank or only a comment compiles to a null statement with SQLITE_OK; it is
  // refused before it can enter the cache.
  if (stmt == nullptr) return falha("comando SQL vazio");
  if (it != cache_.end()) return Declaracao(*this, stmt, nullptr, true);  // the cached one is busy
  auto& entrada = cache_[std::string(sql)];
  entrada.stmt.reset(stmt);
  return Declaracao(*this, stmt, &entrada.em_uso, false);
}

Feito Conexao::executar_lote(const std::string& sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return feito();
  // The engine allocated msg, so it is copied before sqlite3_free, which accepts null.
  std::string texto = msg ? msg : erro();
  sqlite3_free(msg);
  return falha(std::move(texto));
}

bool Conexao::em_transacao() const { return sqlite3_get_autocommit(db_) == 0; }
// Counts the rows of the last finished INSERT, UPDATE or DELETE, so read it right after that
// statement: ConversasDoLote::escrever takes 0 to mean that its narrow update matched no row.
int64_t Conexao::mudancas() const { return sqlite3_changes64(db_); }
std::string Conexao::erro() const { return sqlite3_errmsg(db_); }

}  // namespace quorla::banco
