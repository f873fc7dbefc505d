// The account's media folder: where it lies, which media ids are accepted and how file names are formed.
//
// All functions may be called from any thread; they do blocking file work on the calling thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/estado.h"
#include "base/resultado.h"
#include "porta/aplicativo.h"

namespace quorla::midia {

namespace fs = std::filesystem;

// The open account's media folder ("midia/chat-{id}" in the data folder), not created here.
// Holds `conta` only while the id is copied.
Resultado<fs::path> pasta_da_midia(plataforma::Aplicativo& app, Estado& estado);

// 1 to 64 characters, each "-", a digit or a hexadecimal letter of either case.
bool id_de_midia_valido(std::string_view id);

// The extension of a MIME type (ASCII letters lower-cased, compared whole), "bin" outside the table.
std::string_view extensao_da_mime(std::string_view mime);

// The main file "{id}.{ext}" or the thumbnail "{id}.mini.jpg"; none when `id` is not a media id.
std::optional<fs::path> caminho_da_midia(const fs::path& pasta, std::string_view id, std::string_view mime,
                                         bool miniatura);

// The download-in-progress sibling: the last extension replaced by "parcial".
fs::path caminho_parcial(const fs::path& alvo);

// The path as text when its metadata can be read (following links), invalid UTF-8 replaced.
std::optional<std::string> caminho_existente(const fs::path& caminho);

// Whole seconds since the Unix epoch; 0 before it.
uint64_t agora_em_segundos();

inline constexpr const char* texto_fora_da_pasta = "Arquivo fora da pasta de mídia";

// Removes the regular files of the folder whose names begin with "{id}."; answers how many went.
Resultado<uint64_t> apagar_arquivos_do_id(const fs::path& pasta, std::string_view id);

}  // namespace quorla::midia
