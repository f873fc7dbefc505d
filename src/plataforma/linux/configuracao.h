// Fixed names of the program on the Linux desktop.
#pragma once

#include <string_view>

namespace quorla::plataforma {

// The application identifier: names the data folder, the autostart entry, the desktop file and the
// single-instance socket.
inline constexpr std::string_view id_do_app = "app.quorla.desktop";
inline constexpr std::string_view nome_do_app = "Quorla";

// The "service" attribute of every vault entry in the Secret Service: a reverse-domain name of the program's
// own, kept distinct from id_do_app. Changing it loses access to every stored entry.
inline constexpr std::string_view servico_do_cofre = "app.quorla.cofre";

// The start argument given by the autostart entry.
inline constexpr std::string_view argumento_de_inicio_automatico = "--com-o-sistema";

}  // namespace quorla::plataforma
