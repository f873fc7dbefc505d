// Self-update: the manifest "latest.json" at the configured endpoint names a newer version, its bundle URL
// and a minisign signature; the bundle (a tar archive of the executable and the web process's extension, see
// pacote_de_atualizacao.h) is downloaded, verified against the configured Ed25519 public key, and only then
// moved over the running install. Nothing unsigned, or signed by another key, is ever installed.
//
// Manifest: {"version", "notes", "pub_date", "platforms": {"linux-x86_64": {"url", "signature"}}}, the
// signature being the base64 of the minisign signature file's text. The manifest itself is not signed, so its
// version only decides whether to look further: the version that counts is the one in the signature's trusted
// comment (a field "version:X.Y.Z" among its blank-separated fields), which must equal the announced one and
// be newer than the running program. An old bundle, validly signed, announced as newer is refused.
//
// Threading: every function may run on any thread; procurar and baixar_e_instalar block on the network.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla::plataforma::atualizacao {

struct Versao {
  std::string versao;
  std::optional<std::string> notas;
  std::optional<std::string> data;
  std::string url;
  std::string assinatura;  // the minisign signature text
};

// Where an update writes: the running program's file and the folder holding its web process's extension.
struct Instalacao {
  std::filesystem::path executavel;
  std::filesystem::path pasta_da_extensao;
};

// Reads a manifest's text; answers the version it offers for this platform when newer than `atual`.
Resultado<std::optional<Versao>> ler_manifesto(std::string_view texto, std::string_view atual);

// True when `a` is a newer dotted version than `b` ("0.10.0" > "0.9.3").
bool mais_nova(std::string_view a, std::string_view b);

// Checks the signature's trusted comment against a public key given as the configured setting (the base64 of
// the minisign public-key text) and answers the version it names.
Resultado<std::string> versao_assinada(std::string_view assinatura, std::string_view chave_publica);

// Checks `dados` against a minisign signature text and the public key, trusted comment included. The failure
// text says what did not verify.
Feito verificar_assinatura(std::string_view dados, std::string_view assinatura, std::string_view chave_publica);

// The offer `v` holds when its signed version is the announced one and newer than `atual`.
Feito conferir_versao(const Versao& v, std::string_view chave_publica, std::string_view atual);

// Asks the endpoint; none when there is no newer version; a failure when the offer's signed version does not
// hold (conferir_versao).
Resultado<std::optional<Versao>> procurar(const std::string& endpoint, std::string_view chave_publica,
                                          std::string_view atual);

// Why an install that is not gravavel is not updated here.
inline constexpr const char* texto_pelo_gerenciador =
    "esta instalação é atualizada pelo gerenciador de pacotes do sistema";

// True when this process can replace both files of `i` (both folders writable). An install the system's
// package manager owns (under /usr) is not, for a user; nothing should then be downloaded.
bool gravavel(const Instalacao& i);

// Downloads `v`'s bundle, verifies it and its signed version again, and moves the new extension and then the
// new executable over `i`'s (each through a sibling file and a rename). On failure nothing of `i` changed,
// unless the second rename failed after the first.
Feito baixar_e_instalar(const Versao& v, std::string_view chave_publica, std::string_view atual, const Instalacao& i);

}  // namespace quorla::plataforma::atualizacao
