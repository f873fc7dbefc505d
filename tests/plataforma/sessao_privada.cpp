// Every test of this executable runs inside a private D-Bus session with an unlocked gnome-keyring and
// private XDG folders: when started without one (by ctest or by hand), the executable runs itself again
// under dbus-run-session before main. Listing the tests needs no session.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* roteiro = R"sh(
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run" "$tmp/dados" "$tmp/config"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/dados" XDG_CONFIG_HOME="$tmp/config" QUORLA_SESSAO_PRIVADA=1
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c 'printf senha | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
)sh";

std::vector<std::string> argumentos_do_processo() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> r;
  std::string a;
  while (std::getline(f, a, '\0')) r.push_back(a);
  return r;
}

[[maybe_unused]] const bool reexecutado = [] {
  if (std::getenv("QUORLA_SESSAO_PRIVADA")) return false;
  auto args = argumentos_do_processo();
  for (const auto& a : args) {
    if (a.rfind("--gtest_list_tests", 0) == 0) return false;
  }
  std::error_code ec;
  const std::string eu = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::vector<const char*> argv = {"sh", "-c", roteiro, "sh", eu.c_str()};
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].c_str());
  argv.push_back(nullptr);
  execv("/bin/sh", const_cast<char* const*>(argv.data()));
  std::perror("sessão D-Bus privada");
  std::_Exit(127);
}();

}  // namespace
