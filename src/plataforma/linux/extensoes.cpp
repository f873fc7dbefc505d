/*
 * Tries two candidate folders, both built from the executable's own, and returns the first that
 * holds the extension as a regular file.
 */
#include "plataforma/linux/extensoes.h"

#include <system_error>

namespace quorla::plataforma {

std::optional<std::filesystem::path> pasta_das_extensoes(const std::filesystem::path& executavel,
                                                         const std::filesystem::path& relativa) {
  const auto base = executavel.parent_path();
  for (const auto& pasta : {base / "extensoes", (base / relativa).lexically_normal()}) {
    std::error_code erro;
    // With erro passed, a missing or unreadable folder counts as no match instead of throwing.
    if (std::filesystem::is_regular_file(pasta / arquivo_da_extensao_web, erro)) return pasta;
  }
  return std::nullopt;
}

}  // namespace quorla::plataforma
