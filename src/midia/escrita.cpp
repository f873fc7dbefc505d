/*
 * Ties each change in the media folder to the account generation read when the object was made.
 * Folder creation, file opening, moves and provisional registration all pass through one gate,
 * which runs them only while that generation is current.
 */
#include "midia/escrita.h"

#include <system_error>

#include "midia/pasta.h"
#include "midia/provisorios.h"

namespace quorla::midia {

Resultado<Escrita> Escrita::da_conta_aberta(plataforma::Aplicativo& app, Estado& estado) {
  // The generation first: an erasure that cleared the account after this read also bumped it.
  const uint64_t geracao = estado.midia.geracao();
  auto pasta = pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  return Escrita(estado, geracao, std::move(*pasta));
}

template <class F>
Feito Escrita::se_vigente(F&& acao) const {
  // Preset to the no-account failure, which stands when the action is not run.
  Feito r = falha(texto_sem_conta);
  estado_->midia.se_vigente(geracao_, [&] { r = acao(); });
  return r;
}

Feito Escrita::criar_pasta() const {
  return se_vigente([&]() -> Feito {
    std::error_code ec;
    fs::create_directories(pasta_, ec);
    if (ec) return falha(ec.message());
    return feito();
  });
}

Resultado<Descritor> Escrita::criar_arquivo(const fs::path& caminho) const {
  // The gate returns no descriptor, so the lambda fills this one; otherwise the no-account failure
  // remains.
  Resultado<Descritor> fd = falha(texto_sem_conta);
  (void)se_vigente([&]() -> Feito {
    fd = abrir_para_gravar(caminho);
    return feito();
  });
  return fd;
}

Feito Escrita::mover(const fs::path& de, const fs::path& para) const {
  return se_vigente([&]() -> Feito {
    std::error_code ec;
    fs::rename(de, para, ec);
    if (ec) return falha(ec.message());
    return feito();
  });
}

Feito Escrita::registrar_provisorio(const std::string& id) const {
  return se_vigente([&]() -> Feito {
    // Qualified because the member of the same name hides the free function.
    midia::registrar_provisorio(pasta_, id);
    return feito();
  });
}

}  // namespace quorla::midia
