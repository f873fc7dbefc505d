// The application badge on Linux: the launcher count that docks and task bars read from the session bus
// signal com.canonical.Unity.LauncherEntry.Update (app URI "application://<id_do_app>.desktop", properties
// "count" and "count-visible").
//
// Threading: main thread (it uses the process's shared session-bus connection). Lifetime: holds nothing but
// that connection; failures (no session bus) are ignored, as for every badge change.
#pragma once

#include <cstdint>
#include <string>

#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {

inline constexpr const char* caminho_do_selo = "/app/quorla/desktop/LauncherEntry";

class SeloDoLancador {
 public:
  explicit SeloDoLancador(std::string arquivo_desktop = std::string(id_do_app) + ".desktop")
      : uri_("application://" + arquivo_desktop) {}

  // The count `total` when it is greater than 0; no badge otherwise.
  void definir(int64_t total) const;

  const std::string& uri() const { return uri_; }

 private:
  std::string uri_;
};

}  // namespace quorla::plataforma
