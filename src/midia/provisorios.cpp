#include "midia/provisorios.h"

#include "base/arquivo_inteiro.h"
#include "base/json.h"
#include "midia/pasta.h"

namespace quorla::midia {
namespace {

std::filesystem::path arquivo(const std::filesystem::path& pasta) { return pasta / "provisorios.json"; }

}  // namespace

std::mutex& trava_provisorios() {
  static std::mutex m;
  return m;
}

Provisorios ler_provisorios(const std::filesystem::path& pasta) {
  auto texto = ler_arquivo_inteiro(arquivo(pasta));
  if (!texto) return {};
  // The parser refuses invalid UTF-8 and trailing text; a repeated key keeps its last value.
  auto v = ler_json(*texto);
  if (!v || !v->is_object()) return {};
  Provisorios p;
  for (const auto& [chave, valor] : v->items()) {
    // Plain digits only: a sign, fraction, exponent or a value beyond 2^64-1 is not an unsigned integer.
    if (!valor.is_number_unsigned()) return {};
    p[chave] = valor.get<uint64_t>();
  }
  return p;
}

void gravar_provisorios(const std::filesystem::path& pasta, const Provisorios& p) {
  Json o = Json::object();
  for (const auto& [id, quando] : p) o[id] = quando;
  (void)gravar_arquivo_inteiro(arquivo(pasta), escrever_json(o));
}

void registrar_provisorio(const std::filesystem::path& pasta, const std::string& id) {
  std::lock_guard g(trava_provisorios());
  auto p = ler_provisorios(pasta);
  p.try_emplace(id, agora_em_segundos());
  gravar_provisorios(pasta, p);
}

void esquecer_provisorios(const std::filesystem::path& pasta, const std::vector<std::string>& ids) {
  std::lock_guard g(trava_provisorios());
  auto p = ler_provisorios(pasta);
  bool mudou = false;
  for (const auto& id : ids) mudou |= p.erase(id) > 0;
  if (mudou) gravar_provisorios(pasta, p);
}

}  // namespace quorla::midia
