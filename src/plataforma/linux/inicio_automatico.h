// Launch at login as an XDG autostart entry: "<config>/autostart/<id_do_app>.desktop", where <config> is
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config. The entry runs the executable with the single
// argument "--com-o-sistema". Launch at login is on exactly when the entry exists and is not Hidden.
//
// Threading: blocking file work; any thread. Lifetime: the environment is read again on every call, nothing
// is cached. Failures are GLib's or the file system's own texts.
#pragma once

#include <filesystem>
#include <string>

#include "base/resultado.h"
#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {

class InicioAutomatico {
 public:
  explicit InicioAutomatico(std::filesystem::path executavel, std::string id = std::string(id_do_app))
      : executavel_(std::move(executavel)), id_(std::move(id)) {}

  Resultado<bool> ligado() const;
  // true writes (or replaces) the entry; false removes it, succeeding when there is none.
  Feito definir(bool ligar) const;

  std::filesystem::path arquivo() const;

 private:
  std::filesystem::path executavel_;
  std::string id_;
};

// This process's executable, as the autostart entry must name it.
Resultado<std::filesystem::path> executavel_atual();

// The Exec value of a desktop entry that runs `programa` with `argumento` (quoted and escaped as the
// desktop entry rules require).
std::string linha_exec(const std::filesystem::path& programa, std::string_view argumento);

}  // namespace quorla::plataforma
