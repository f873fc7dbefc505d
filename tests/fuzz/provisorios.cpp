// The provisional registry's reader on any file content: it never fails, and what it reads is written back
// to a file that reads the same.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "midia/provisorios.h"

using namespace quorla;

namespace {

const std::filesystem::path& pasta() {
  static const std::filesystem::path p = [] {
    std::string modelo = (std::filesystem::temp_directory_path() / "quorla-fuzz-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) std::abort();
    return std::filesystem::path(modelo);
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  {
    std::ofstream f(pasta() / "provisorios.json", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
  }
  const midia::Provisorios lidos = midia::ler_provisorios(pasta());
  if (lidos.empty()) return 0;
  midia::gravar_provisorios(pasta(), lidos);
  if (midia::ler_provisorios(pasta()) != lidos) std::abort();
  return 0;
}
