// The application badge on Linux: the launcher count that docks and task bars read from the session bus
// signal com.canonical.Unity.LauncherEntry.Update (app URI "application://<id_do_app>.desktop", properties
// "count" and "count-visible").
//
// Threading: main thread. Lifetime: holds a reference to the process's shared session-bus connection, taken
// at construction (signals still queued on a connection that is dropped could be lost); without a session
// bus every change is ignored, as badge failures are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {

inline constexpr const char* caminho_do_selo = "/app/quorla/desktop/LauncherEntry";

class SeloDoLancador {
 public:
  explicit SeloDoLancador(std::string arquivo_desktop = std::string(id_do_app) + ".desktop");

  // The count `total` when it is greater than 0; no badge otherwise.
  void definir(int64_t total) const;

  const std::string& uri() const { return uri_; }

 private:
  std::string uri_;
  std::shared_ptr<void> barramento_;  // the GDBusConnection
};

}  // namespace quorla::plataforma
