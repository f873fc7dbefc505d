/*
 * Finds, checks and installs updates of the program and its web extension. procurar() downloads a
 * manifest, drops it unless its version is newer, and checks that version against the one in the
 * signature's trusted comment. baixar_e_instalar() repeats the version check, downloads the
 * package, verifies its bytes against the signature and only then unpacks it. New files are
 * written beside the old ones and renamed over them. No state is kept between calls: the caller
 * carries the Versao from the search to the installation.
 */
#include "plataforma/linux/atualizador.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/arquivo_inteiro.h"
#include "base/http.h"
#include "base/json.h"
#include "plataforma/linux/extensoes.h"
#include "plataforma/linux/pacote_de_atualizacao.h"

namespace quorla::plataforma::atualizacao {
namespace {

constexpr const char* plataforma = "linux-x86_64";

// Decoded data is never longer than its base64 text, so the text's size is enough for the buffer,
// which is then cut to the length written. With no end pointer given, libsodium also fails on
// trailing characters it cannot decode.
std::optional<std::string> de_base64(std::string_view texto) {
  std::string saida(texto.size(), '\0');
  size_t n = 0;
  // Accept line breaks and blanks around the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(saida.data()), saida.size(), texto.data(), texto.size(),
                        " \t\r\n", &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  saida.resize(n);
  return saida;
}

std::vector<std::string> linhas(std::string_view t) {
  std::vector<std::string> r;
  std::string l;
  std::istringstream in{std::string(t)};
  while (std::getline(in, l)) {
    // A carriage return left on the line would become part of the trusted comment and make its
    // signature fail.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

}  // namespace

// Compares numbers, not text: "v1.10.0" against "1.9" becomes {1,10,0} against {1,9,0}, so it is
// newer. The shorter list is padded with zeros, which makes "1.2" and "1.2.0" equal. Reading stops
// at the first character that does not fit, so "1.2.0-beta" counts as 1.2.0, and a text without
// digits counts as zero.
bool mais_nova(std::string_view a, std::string_view b) {
  auto partes = [](std::string_view v) {
    std::vector<long> p;
    size_t i = 0;
    while (i < v.size() && (v[i] == 'v' || v[i] == 'V')) ++i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) {
      long n = 0;
      while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) n = n * 10 + (v[i++] - '0');
      p.push_back(n);
      if (i < v.size() && v[i] == '.') ++i;
      else break;
    }
    return p;
  };
  auto x = partes(a), y = partes(b);
  x.resize(std::max(x.size(), y.size()));
  y.resize(x.size());
  return x > y;
}

// Three outcomes: a failure, an empty optional when nothing newer is offered, or the filled
// Versao. Notes and date are optional and ignored when they are not strings; the address and
// signature are required.
Resultado<std::optional<Versao>> ler_manifesto(std::string_view texto, std::string_view atual) {
  auto j = ler_json(texto);
  if (!j) return falha("manifesto de atualização inválido: " + j.erro());
  const Json& m = *j;
  if (!m.is_object() || !m.value("version", Json()).is_string()) return falha("manifesto de atualização sem versão");
  Versao v;
  v.versao = m["version"].get<std::string>();
  // Decided before the platform is looked up, so a manifest that offers nothing newer is no error
  // even if it lacks an entry for this system.
  if (!mais_nova(v.versao, atual)) return std::optional<Versao>{};
  if (m.value("notes", Json()).is_string()) v.notas = m["notes"].get<std::string>();
  if (m.value("pub_date", Json()).is_string()) v.data = m["pub_date"].get<std::string>();
  const Json& p = m.value("platforms", Json::object());
  if (!p.is_object() || !p.contains(plataforma) || !p[plataforma].is_object())
    return falha("a atualização não tem versão para este sistema");
  const Json& alvo = p[plataforma];
  if (!alvo.value("url", Json()).is_string() || !alvo.value("signature", Json()).is_string())
    return falha("manifesto de atualização incompleto");
  v.url = alvo["url"].get<std::string>();
  // The manifest wraps the whole signature text in base64 once more; this removes the outer layer,
  // and ler_assinatura() decodes the lines inside.
  auto assinatura = de_base64(alvo["signature"].get<std::string>());
  if (!assinatura) return falha("assinatura da atualização ilegível");
  v.assinatura = *assinatura;
  return std::optional<Versao>(std::move(v));
}

namespace {

// A public key given as the configured setting: base64 of
// "untrusted comment: ...\n<base64 of "Ed" + key id (8) + key (32)>".
struct ChaveLida {
  std::string id;        // 8 bytes
  std::string publica;   // 32 bytes
};

Resultado<ChaveLida> ler_chave(std::string_view chave_publica) {
  auto texto_da_chave = de_base64(chave_publica);
  if (!texto_da_chave) return falha("chave pública da atualização ilegível");
  auto lc = linhas(*texto_da_chave);
  if (lc.size() < 2) return falha("chave pública da atualização ilegível");
  auto chave = de_base64(lc[1]);
  // 42 bytes are 2 of algorithm, 8 of id and 32 of key, so the id starts at 2 and the key at 10.
  if (!chave || chave->size() != 42 || chave->compare(0, 2, "Ed") != 0) return falha("chave pública da atualização ilegível");
  return ChaveLida{chave->substr(2, 8), chave->substr(10, 32)};
}

// A signature text: an untrusted comment, base64 of algorithm (2) + key id (8) + signature (64), the trusted
// comment, and the global signature over the signature and the trusted comment.
struct AssinaturaLida {
  std::string algoritmo;  // "ED": the file's BLAKE2b-512 is signed; "Ed": the file itself
  std::string id;
  std::string assinatura;
  std::string confiavel;  // the trusted comment's text
  std::string global;
};

Resultado<AssinaturaLida> ler_assinatura(std::string_view texto) {
  constexpr std::string_view prefixo = "trusted comment: ";
  auto ls = linhas(texto);
  if (ls.size() < 4 || ls[2].rfind(prefixo, 0) != 0) return falha("assinatura da atualização ilegível");
  auto sig = de_base64(ls[1]);
  auto global = de_base64(ls[3]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. These exact sizes matter later,
  // because confere() passes bare pointers.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return falha("assinatura da atualização ilegível");
  return AssinaturaLida{sig->substr(0, 2), sig->substr(2, 8), sig->substr(10, 64), ls[2].substr(prefixo.size()),
                        *global};
}

// libsodium reads 64 bytes of signature and 32 of key whatever the strings hold, so callers must
// pass lengths already checked by ler_assinatura() and ler_chave().
bool confere(std::string_view assinatura, std::string_view mensagem, const std::string& publica) {
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(assinatura.data()),
                                     reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(),
                                     reinterpret_cast<const unsigned char*>(publica.data())) == 0;
}

// A key and a signature made with it, its trusted comment verified.
struct Verificada {
  ChaveLida chave;
  AssinaturaLida assinatura;
};

// Proves that the trusted comment belongs to this signature and key, but says nothing yet about
// the package; verificar_assinatura() does that part.
Resultado<Verificada> verificar_comentario(std::string_view assinatura, std::string_view chave_publica) {
  // sodium_init() answers 1 when already initialised, so only a negative result is a failure and
  // repeated calls are fine.
  if (sodium_init() < 0) return falha("libsodium indisponível");
  auto chave = ler_chave(chave_publica);
  if (!chave) return chave.falha();
  auto sig = ler_assinatura(assinatura);
  if (!sig) return sig.falha();
  if (sig->id != chave->id) return falha("a atualização foi assinada com outra chave");
  // The signed message is the 64 signature bytes followed by the comment's text without its
  // "trusted comment: " prefix; including the prefix would make the check fail.
  if (!confere(sig->global, sig->assinatura + sig->confiavel, chave->publica))
    return falha("a assinatura da atualização não confere");
  return Verificada{std::move(*chave), std::move(*sig)};
}

}  // namespace

Resultado<std::string> versao_assinada(std::string_view assinatura, std::string_view chave_publica) {
  auto v = verificar_comentario(assinatura, chave_publica);
  if (!v) return v.falha();
  constexpr std::string_view campo = "version:";
  std::istringstream campos(v->assinatura.confiavel);
  // Fields are split at blanks and the first filled one wins: "timestamp:5 version:2.1.0" gives
  // "2.1.0", while a bare "version:" is skipped.
  for (std::string c; campos >> c;)
    if (c.rfind(campo, 0) == 0 && c.size() > campo.size()) return c.substr(campo.size());
  return falha("a assinatura da atualização não diz a versão");
}

Feito verificar_assinatura(std::string_view dados, std::string_view assinatura, std::string_view chave_publica) {
  auto v = verificar_comentario(assinatura, chave_publica);
  if (!v) return v.falha();
  std::string mensagem;
  if (v->assinatura.algoritmo == "ED") {
    unsigned char h[crypto_generichash_BYTES_MAX];
    // The digest must be the full 64 bytes, unkeyed, because that is what was signed; a shorter
    // one would never match.
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), nullptr, 0);
    mensagem.assign(reinterpret_cast<char*>(h), sizeof h);
  } else if (v->assinatura.algoritmo == "Ed") {
    mensagem.assign(dados);
  } else {
    return falha("algoritmo de assinatura desconhecido");
  }
  if (!confere(v->assinatura.assinatura, mensagem, v->chave.publica)) return falha("a assinatura da atualização não confere");
  return feito();
}

// The manifest's version is not covered by the signature, so the signed one decides. If the
// manifest announces 3.0.0 with a signature for 2.0.0, a running 2.1.0 refuses it as not newer,
// and a running 1.0.0 refuses it as different from the announcement. The second test compares
// text, so "v2.0.0" and "2.0.0" differ.
Feito conferir_versao(const Versao& v, std::string_view chave_publica, std::string_view atual) {
  auto assinada = versao_assinada(v.assinatura, chave_publica);
  if (!assinada) return assinada.falha();
  if (!mais_nova(*assinada, atual))
    return falha("a atualização assinada (" + *assinada + ") não é mais nova que esta versão (" + std::string(atual) + ")");
  if (*assinada != v.versao)
    return falha("a versão assinada (" + *assinada + ") não é a anunciada (" + v.versao + ")");
  return feito();
}

Resultado<std::optional<Versao>> procurar(const std::string& endpoint, std::string_view chave_publica,
                                          std::string_view atual) {
  http::Limites limites;
  limites.corpo_maximo = 1 << 20;
  auto r = http::baixar(endpoint, limites);
  if (!r.ok()) return falha(r.falha().texto);
  auto v = ler_manifesto(r->corpo, atual);
  // Passes on both a failure and the empty answer; past this line there is a version to check.
  if (!v || !*v) return v;
  QUORLA_TENTAR(conferir_versao(**v, chave_publica, atual));
  return v;
}

// Write access to the folders is what counts, since files are replaced by creating a sibling and
// renaming it, not by writing into them.
bool gravavel(const Instalacao& i) {
  std::error_code ec;
  auto exe = std::filesystem::canonical(i.executavel, ec);
  if (ec) return false;
  // access() also answers for a read-only file system, which a writable mode bit does not show.
  return access(exe.parent_path().c_str(), W_OK) == 0 && access(i.pasta_da_extensao.c_str(), W_OK) == 0;
}

namespace {

// Writes `conteudo` into a new sibling of `alvo` with `modo`, flushed to disk; answers the sibling's path.
Resultado<std::filesystem::path> gravar_ao_lado(const std::filesystem::path& alvo, std::string_view conteudo, mode_t modo) {
  auto novo = alvo;
  // Appends to the file name, so "/x/app" becomes "/x/app.novo". Staying in the same folder keeps
  // both on one file system, which rename needs.
  novo += ".novo";
  auto fd = abrir_para_gravar(novo);
  if (!fd) return falha("não foi possível gravar a atualização: " + fd.erro());
  // fchmod sets the exact mode, which the umask given to a newly created file could have narrowed.
  Feito gravado = fchmod(fd->get(), modo) == 0 ? gravar_tudo(*fd, conteudo) : falha(std::strerror(errno));
  // Flushed before the caller renames it, so that a crash does not leave the final name on a file
  // whose contents never reached the disk.
  if (gravado && fsync(fd->get()) != 0) gravado = falha(std::strerror(errno));
  if (gravado) gravado = fd->fechar();
  if (!gravado) {
    std::error_code ignorado;
    std::filesystem::remove(novo, ignorado);
    return falha("não foi possível gravar a atualização: " + gravado.erro());
  }
  return novo;
}

}  // namespace

Feito baixar_e_instalar(const Versao& v, std::string_view chave_publica, std::string_view atual, const Instalacao& i) {
  // Tested before any download, so an installation this process cannot change fails at once.
  if (!gravavel(i)) return falha(texto_pelo_gerenciador);
  QUORLA_TENTAR(conferir_versao(v, chave_publica, atual));
  constexpr uint64_t maximo = uint64_t{512} << 20;
  http::Limites limites;
  limites.corpo_maximo = maximo;
  auto r = http::baixar(v.url, limites);
  if (!r.ok()) return falha(r.falha().texto);
  // Nothing is unpacked until the downloaded bytes match the signature.
  QUORLA_TENTAR(verificar_assinatura(r->corpo, v.assinatura, chave_publica));
  auto arquivos = ler_pacote(r->corpo, maximo);
  if (!arquivos) return arquivos.falha();
  auto exe = arquivos->find(arquivo_do_executavel);
  auto ext = arquivos->find(arquivo_da_extensao_web);
  if (exe == arquivos->end() || ext == arquivos->end())
    return falha("a atualização não traz o programa inteiro");

  std::error_code ec;
  // Links are resolved so that the rename replaces the real file and not the link that points to
  // it.
  const auto alvo_exe = std::filesystem::canonical(i.executavel, ec);
  if (ec) return falha(ec.message());
  auto alvo_ext = i.pasta_da_extensao / arquivo_da_extensao_web;
  // When the extension's path cannot be resolved, for instance because the file does not exist
  // yet, the plain path stays the target.
  if (auto real = std::filesystem::canonical(alvo_ext, ec); !ec) alvo_ext = real;

  // Both files are written in full before either replaces the running one.
  auto novo_ext = gravar_ao_lado(alvo_ext, ext->second, 0644);
  if (!novo_ext) return novo_ext.falha();
  auto novo_exe = gravar_ao_lado(alvo_exe, exe->second, 0755);
  if (!novo_exe) {
    // The first sibling is already on disk; without this it would be left behind.
    std::filesystem::remove(*novo_ext, ec);
    return novo_exe.falha();
  }
  // The extension first: a web process started by the old executable after this point loads the new one,
  // which is the one the new executable expects.
  Feito trocado = renomear_por_cima(*novo_ext, alvo_ext);
  if (trocado) trocado = renomear_por_cima(*novo_exe, alvo_exe);
  if (!trocado) {
    std::filesystem::remove(*novo_ext, ec);
    std::filesystem::remove(*novo_exe, ec);
    return falha("não foi possível instalar a atualização: " + trocado.erro());
  }
  // The running process keeps its old executable image after the rename; the new one takes effect
  // at the next start.
  return feito();
}

}  // namespace quorla::plataforma::atualizacao
