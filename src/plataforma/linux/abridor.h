// The desktop's opener on Linux: a file with its default application (GIO), an item revealed in the file
// manager (org.freedesktop.FileManager1 over the session bus, else its folder opened), and the user's
// download folder (freedesktop user-dirs, else "Downloads" in the home folder).
//
// Threading: any thread; each call blocks until GIO or the bus has answered. Failures are GIO's or the
// bus's own text.
#pragma once

#include <filesystem>
#include <string>

#include "base/resultado.h"

namespace quorla::plataforma {

Feito abrir_arquivo_no_sistema(const std::filesystem::path& arquivo);

// Asks the file manager to show the item's folder with the item selected; when no file manager answers on
// the bus, opens the folder that holds it with its default application instead.
Feito revelar_no_gerenciador(const std::filesystem::path& item);

std::filesystem::path pasta_de_downloads_do_usuario();

// A "mailto:" URL without the parameters that have a mail client attach local files ("attach", "attachment",
// named in any case or percent-encoded); any other URL as it is.
std::string sem_anexos_de_email(const std::string& url);

}  // namespace quorla::plataforma
