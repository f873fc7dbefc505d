/*
 * Unpacks an in-memory archive into a map from file name to contents, in one pass through
 * libarchive. Each entry's name is checked before its data is read, and the first failure discards
 * everything gathered so far, so a caller gets the full map or an error.
 */
#include "plataforma/linux/pacote_de_atualizacao.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace quorla::plataforma::atualizacao {
namespace {
struct FecharLeitura {
  void operator()(archive* a) const { archive_read_free(a); }
};
// libarchive gives null when it recorded no message, and a std::string can't be built from null.
std::string erro_de(archive* a) {
  const char* t = archive_error_string(a);
  return t ? t : "erro desconhecido";
}
}  // namespace

Resultado<std::map<std::string, std::string>> ler_pacote(std::string_view bytes, uint64_t maximo) {
  std::unique_ptr<archive, FecharLeitura> a(archive_read_new());
  if (!a) return falha("sem memória para ler a atualização");
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_xz(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return falha("a atualização não é um pacote legível: " + erro_de(a.get()));

  std::map<std::string, std::string> arquivos;
  uint64_t total = 0;
  archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // Warnings count as corruption too, since only ARCHIVE_OK passes.
    if (r != ARCHIVE_OK) return falha("pacote de atualização corrompido: " + erro_de(a.get()));
    std::string nome = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    // Must precede the slash check: "./quorla_desktop" becomes "quorla_desktop" and passes.
    if (nome.rfind("./", 0) == 0) nome.erase(0, 2);
    if (nome.empty() || nome == "." || nome == "./") continue;  // the archive's own top folder
    if (archive_entry_filetype(e) != AE_IFREG || nome.find('/') != std::string::npos || nome == "..")
      return falha("pacote de atualização com item inesperado: " + nome);
    // Without this, `emplace` would silently keep the first copy.
    if (arquivos.count(nome)) return falha("pacote de atualização com item repetido: " + nome);
    std::string conteudo;
    char bloco[1 << 16];
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), bloco, sizeof bloco);
      if (n < 0) return falha("pacote de atualização corrompido: " + erro_de(a.get()));
      if (n == 0) break;
      // Counts unpacked bytes across all entries, before storing them: with `maximo` 100000, a
      // second 65536-byte block makes 131072 and fails unstored.
      total += static_cast<uint64_t>(n);
      if (total > maximo) return falha("pacote de atualização grande demais");
      conteudo.append(bloco, static_cast<size_t>(n));
    }
    arquivos.emplace(std::move(nome), std::move(conteudo));
  }
  return arquivos;
}

}  // namespace quorla::plataforma::atualizacao
