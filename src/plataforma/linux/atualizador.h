// Self-update: the manifest "latest.json" at the configured endpoint names a newer version, its bundle URL
// and a minisign signature; the bundle (the executable itself) is downloaded, verified against the
// configured Ed25519 public key, and only then moved over the running executable. Nothing unsigned, or
// signed by another key, is ever installed.
//
// Manifest: {"version", "notes", "pub_date", "platforms": {"linux-x86_64": {"url", "signature"}}}, the
// signature being the base64 of the minisign signature file's text.
//
// Threading: every function may run on any thread; it blocks on the network.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/resultado.h"

namespace quorla::plataforma::atualizacao {

struct Versao {
  std::string versao;
  std::optional<std::string> notas;
  std::optional<std::string> data;
  std::string url;
  std::string assinatura;  // the minisign signature text
};

// Reads a manifest's text; answers the version it offers for this platform when newer than `atual`.
Resultado<std::optional<Versao>> ler_manifesto(std::string_view texto, std::string_view atual);

// True when `a` is a newer dotted version than `b` ("0.10.0" > "0.9.3").
bool mais_nova(std::string_view a, std::string_view b);

// Checks `dados` against a minisign signature text and a public key given as the configured setting (the
// base64 of the minisign public-key text). The failure text says what did not verify.
Feito verificar_assinatura(std::string_view dados, std::string_view assinatura, std::string_view chave_publica);

// Asks the endpoint; none when there is no newer version.
Resultado<std::optional<Versao>> procurar(const std::string& endpoint, std::string_view atual);

// Downloads `v`'s bundle, verifies it and moves it over `executavel` (through a sibling and a rename).
Feito baixar_e_instalar(const Versao& v, std::string_view chave_publica, const std::filesystem::path& executavel);

}  // namespace quorla::plataforma::atualizacao
