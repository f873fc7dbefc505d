// What exists on disk for one media id, and the answer object of midia_locais and midia_baixar.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"

namespace quorla::midia {

struct MidiaLocal {
  std::optional<std::string> arquivo;
  std::optional<std::string> miniatura;
};

// Looks at the disk now.
MidiaLocal midia_local(const std::filesystem::path& principal, const std::filesystem::path& miniatura);

// {"arquivo": ..., "miniatura": ...} in that order.
JsonOrdenado json_de(const MidiaLocal& m);

}  // namespace quorla::midia
