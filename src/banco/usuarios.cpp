#include "banco/usuarios.h"

#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/json_leitura.h"

namespace quorla::banco {

namespace {
Feito gravar_um(Conexao& c, const Json& u) {
  auto id = texto_de(u, "id");
  auto nome = texto_de(u, "name");
  if (!id || !nome) return feito();
  auto d = c.preparar(
      "INSERT INTO users (id, name, data) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, data = json_patch(users.data, excluded.data) "
      // A copy that changes nothing writes nothing.
      "WHERE users.name IS NOT excluded.name OR users.data IS NOT json_patch(users.data, excluded.data)");
  if (!d) return d.falha();
  d->ligar(1, *id).ligar(2, *nome).ligar(3, escrever_json(u));
  return d->executar();
}
}  // namespace

Feito gravar_usuarios(Conexao& c, const std::vector<Json>& usuarios) {
  for (const auto& u : usuarios) QUORLA_TENTAR(gravar_um(c, u));
  return feito();
}

Feito gravar_usuarios(Conexao& c, const Json& lista) {
  if (!lista.is_array()) return feito();
  for (const auto& u : lista) QUORLA_TENTAR(gravar_um(c, u));
  return feito();
}

std::optional<Json> ler_usuario(std::string_view data) {
  auto v = ler_json(data);
  if (!v) return std::nullopt;
  return std::move(*v);
}

}  // namespace quorla::banco

namespace quorla::comandos {

Saida usuarios(Estado& estado) {
  return banco::com_banco(estado, [](banco::Conexao& c) -> Saida {
    auto d = c.preparar("SELECT data FROM users");
    if (!d) return d.falha();
    Json lista = Json::array();
    for (;;) {
      auto linha = d->passo();
      if (!linha) return linha.falha();  // a failure mid-way is reported, not a shortened list
      if (!*linha) break;
      auto data = d->texto(0);
      if (!data) continue;  // a text that cannot be read leaves the user out
      if (auto u = banco::ler_usuario(*data)) lista.push_back(std::move(*u));
    }
    return Resposta(lista);
  });
}

}  // namespace quorla::comandos
