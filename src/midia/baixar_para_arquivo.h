// One download into the media cache: streamed into the target's download-in-progress sibling, then moved
// onto the target, so the target is only ever absent, an earlier file, or the whole new body.
#pragma once

#include <filesystem>
#include <string>

#include "base/http.h"
#include "base/resultado.h"
#include "midia/escrita.h"

namespace quorla::midia {

// Failures: "HTTP {status}" for a status outside 200-299, else the HTTP client's or file system's text.
// A body cut short leaves no download-in-progress file; a failed move leaves the complete one.
// The caller holds the target's ReservaDeAlvo. With `escrita`, the download-in-progress file is created
// and moved only while that account is still open.
Feito baixar_para_arquivo(const std::string& url, const std::filesystem::path& alvo,
                          const http::Limites& limites = {}, const Escrita* escrita = nullptr);

}  // namespace quorla::midia
