/*
 * Narrows the process umask and tightens the modes of an existing folder tree. The first two
 * functions share one atomic: mascara_privada records the umask it replaced and mascara_do_usuario
 * reads it back, while fixar depends on neither.
 */
#include "base/modos_privados.h"

#include <sys/stat.h>

#include <atomic>
#include <system_error>

namespace quorla::modos_privados {
namespace fs = std::filesystem;
namespace {
// Minus one marks that nothing is recorded yet; a real umask is zero or more.
std::atomic<int> original{-1};
}

void mascara_privada() {
  mode_t antes = ::umask(077);
  int esperado = -1;
  // Stores on the first call only: a repeated call gets 077 back from umask, which must not
  // replace the user's value.
  original.compare_exchange_strong(esperado, static_cast<int>(antes));
}

mode_t mascara_do_usuario() {
  int o = original.load();
  if (o >= 0) return static_cast<mode_t>(o);
  // Reading the umask means setting it: put it straight back.
  mode_t atual = ::umask(022);
  ::umask(atual);
  return atual;
}

void fixar(const fs::path& pasta) {
  std::error_code ec;
  auto estado = fs::symlink_status(pasta, ec);
  if (ec || !fs::is_directory(estado)) return;
  if ((estado.permissions() & fs::perms(0777)) == fs::perms(0700)) return;
  fs::permissions(pasta, fs::perms(0700), fs::perm_options::replace, ec);
  for (fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
       !ec && it != fim; it.increment(ec)) {
    auto s = it->symlink_status(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    std::error_code ignorado;
    if (fs::is_directory(s)) fs::permissions(it->path(), fs::perms(0700), fs::perm_options::replace, ignorado);
    else if (fs::is_regular_file(s)) fs::permissions(it->path(), fs::perms(0600), fs::perm_options::replace, ignorado);
  }
}

}  // namespace quorla::modos_privados
