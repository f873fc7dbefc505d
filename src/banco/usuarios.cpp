#include "banco/usuarios.h"

#include <algorithm>
#include <map>
#include <string>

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
  std::vector<const Json*> copias;
  copias.reserve(usuarios.size());
  for (const auto& u : usuarios) copias.push_back(&u);
  return gravar_usuarios(c, copias);
}

Feito gravar_usuarios(Conexao& c, const std::vector<const Json*>& usuarios) {
  // A page of conversations names the signed-in user in every one of them. A merge patch applied again after
  // others leaves what applying it only at its last place leaves, so a copy equal to a later one of the same
  // user is not written; the first copy of each user always is, as it may be the insert, which keeps null
  // members where a patch removes them.
  std::map<std::string_view, size_t> primeira;
  for (size_t i = 0; i < usuarios.size(); ++i) {
    if (const std::string* id = texto_em(*usuarios[i], "id")) primeira.emplace(*id, i);
  }
  std::map<std::string_view, std::vector<const Json*>> depois;  // by id, the copies after this one
  std::vector<bool> fica(usuarios.size(), true);
  for (size_t i = usuarios.size(); i-- > 0;) {
    const std::string* id = texto_em(*usuarios[i], "id");
    if (!id) continue;  // gravar_um skips it
    auto& mesmas = depois[*id];
    const bool repetida =
        std::any_of(mesmas.begin(), mesmas.end(), [&](const Json* j) { return *j == *usuarios[i]; });
    if (repetida && primeira[*id] != i) {
      fica[i] = false;
      continue;
    }
    mesmas.push_back(usuarios[i]);
  }
  for (size_t i = 0; i < usuarios.size(); ++i) {
    if (fica[i]) QUORLA_TENTAR(gravar_um(c, *usuarios[i]));
  }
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
