// estado_ler and estado_gravar: the page's key/value pairs in sync_state (its cursor, the signed-in user).
#include "banco/aberto.h"
#include "banco/comandos.h"

namespace quorla::comandos {

Saida estado_ler(Estado& estado, const Texto& chave) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    auto d = c.preparar("SELECT value FROM sync_state WHERE key = ?");
    if (!d) return d.falha();
    d->ligar(1, chave);
    auto linha = d->passo();
    if (!linha) return linha.falha();
    // No row has this key: answered as null, not as a failure.
    if (!*linha) return Resposta::nulo();
    auto valor = d->texto_opcional(0);
    if (!valor) return valor.falha();
    // Tests for SQL NULL, not for empty text: a stored "" comes back as a string, while NULL gives
    // the same answer as a missing key.
    return *valor ? Resposta(Json(**valor)) : Resposta::nulo();
  });
}

Saida estado_gravar(Estado& estado, const Texto& chave, const TextoOpcional& valor) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    // The primary key on `key` turns a second write into an update of the same row; excluded.value
    // is the value this INSERT carried.
    auto d = c.preparar(
        "INSERT INTO sync_state (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!d) return d.falha();
    d->ligar(1, chave).ligar(2, valor);
    if (auto r = d->executar(); !r) return r.falha();
    return Resposta::nulo();
  });
}

}  // namespace quorla::comandos
