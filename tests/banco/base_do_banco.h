// A fixture for store tests: a test shell with its temporary data folder, a fresh Estado, commands called
// through the real dispatcher, and a second connection to read the database file as it is on disk.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "banco/conexao.h"
#include "banco/usuarios.h"
#include "base/tarefas.h"

namespace quorla::testes {

// Every command that needs an open store, with valid arguments.
inline std::vector<std::pair<std::string, Json>> comandos_do_banco() {
  return {{"estado_ler", {{"chave", "cursor"}}},
          {"estado_gravar", {{"chave", "cursor"}, {"valor", "x"}}},
          {"usuarios", Json::object()},
          {"conversas", Json::object()},
          {"conversa", {{"id", "c"}}},
          {"gravar_conversas", {{"lista", Json::array()}}},
          {"ajustar_conversa", {{"id", "c"}, {"patch", Json::object()}}},
          {"marcar_saida", {{"ids", Json::array()}, {"quando", "t"}}},
          {"total_nao_lidas", Json::object()},
          {"minha_leitura", {{"conversa", "c"}, {"ate", 1}, {"eu", "a"}}},
          {"ingerir", {{"msgs", Json::array()}, {"eu", "a"}, {"aberta", nullptr}, {"fonte", "sync"}}}};
}

class BaseDoBanco : public ::testing::Test {
 protected:
  AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};

  Resposta chamar(std::string_view nome, const Json& args = Json::object()) {
    return testes::chamar(ctx, nome, args.dump());
  }
  // Calls a command that must succeed and answers its JSON.
  Json ok(std::string_view nome, const Json& args = Json::object()) {
    auto r = chamar(nome, args);
    EXPECT_TRUE(r.ok) << nome << ": " << r.texto;
    return r.ok ? r.json() : Json();
  }
  // Calls a command that must fail and answers its text.
  std::string erro(std::string_view nome, const Json& args = Json::object()) {
    auto r = chamar(nome, args);
    EXPECT_TRUE(r.tratado && !r.ok) << nome << " answered " << r.texto;
    return r.texto;
  }
  void abrir(const std::string& usuario = "eu") { ok("banco_abrir", {{"usuario", usuario}}); }

  std::filesystem::path arquivo(const std::string& usuario = "eu") { return app.dados() / ("chat-" + usuario + ".db"); }

  // A separate connection to an account's file, for looking at rows directly.
  std::unique_ptr<banco::Conexao> espiar(const std::string& usuario = "eu") {
    auto c = banco::Conexao::abrir(arquivo(usuario));
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.erro());
    return c.ok() ? std::move(*c) : nullptr;
  }
  // One integer (or -1 for NULL) from a query on the open store's file.
  int64_t numero(const std::string& sql, const std::string& usuario = "eu") {
    auto c = espiar(usuario);
    auto d = c->preparar(sql);
    EXPECT_TRUE(d.ok()) << sql << ": " << (d.ok() ? "" : d.erro());
    auto linha = d->passo();
    EXPECT_TRUE(linha.ok() && *linha) << sql;
    if (d->nula(0)) return -1;
    return *d->inteiro(0);
  }
  std::optional<std::string> texto(const std::string& sql, const std::string& usuario = "eu") {
    auto c = espiar(usuario);
    auto d = c->preparar(sql);
    EXPECT_TRUE(d.ok()) << sql;
    auto linha = d->passo();
    if (!linha.ok() || !*linha || d->nula(0)) return std::nullopt;
    return *d->texto(0);
  }
  // Runs f(Conexao&) on the open store, holding its lock.
  template <class F>
  auto com_conexao(F&& f) {
    auto g = estado.banco.travar();
    EXPECT_TRUE(*g);
    return f(**g);
  }
  // Stores users through the shared upsert, on the open store.
  void gravar_usuarios(const std::vector<Json>& lista) {
    auto g = estado.banco.travar();
    ASSERT_TRUE(*g);
    auto r = banco::gravar_usuarios(**g, lista);
    ASSERT_TRUE(r.ok()) << r.erro();
  }
  void sql(const std::string& lote, const std::string& usuario = "eu") {
    auto c = espiar(usuario);
    auto r = c->executar_lote(lote);
    ASSERT_TRUE(r.ok()) << lote << ": " << r.erro();
  }
};

}  // namespace quorla::testes
