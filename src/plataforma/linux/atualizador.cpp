#include "plataforma/linux/atualizador.h"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "lib/http.h"
#include "lib/json.h"

namespace quorla::plataforma::atualizacao {
namespace {

constexpr const char* plataforma = "linux-x86_64";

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
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

}  // namespace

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

Resultado<std::optional<Versao>> ler_manifesto(std::string_view texto, std::string_view atual) {
  auto j = ler_json(texto);
  if (!j) return falha("manifesto de atualização inválido: " + j.erro());
  const Json& m = *j;
  if (!m.is_object() || !m.value("version", Json()).is_string()) return falha("manifesto de atualização sem versão");
  Versao v;
  v.versao = m["version"].get<std::string>();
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
  auto assinatura = de_base64(alvo["signature"].get<std::string>());
  if (!assinatura) return falha("assinatura da atualização ilegível");
  v.assinatura = *assinatura;
  return std::optional<Versao>(std::move(v));
}

Feito verificar_assinatura(std::string_view dados, std::string_view assinatura, std::string_view chave_publica) {
  if (sodium_init() < 0) return falha("libsodium indisponível");
  // Public key: base64 of "untrusted comment: ...\n<base64 of "Ed" + key id (8) + key (32)>".
  auto texto_da_chave = de_base64(chave_publica);
  if (!texto_da_chave) return falha("chave pública da atualização ilegível");
  auto lc = linhas(*texto_da_chave);
  if (lc.size() < 2) return falha("chave pública da atualização ilegível");
  auto chave = de_base64(lc[1]);
  if (!chave || chave->size() != 42 || chave->compare(0, 2, "Ed") != 0) return falha("chave pública da atualização ilegível");

  // Signature: comment, base64 of algorithm (2) + key id (8) + signature (64), trusted comment, global signature.
  auto ls = linhas(assinatura);
  if (ls.size() < 4 || ls[2].rfind("trusted comment: ", 0) != 0) return falha("assinatura da atualização ilegível");
  auto sig = de_base64(ls[1]);
  auto global = de_base64(ls[3]);
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return falha("assinatura da atualização ilegível");
  if (sig->compare(2, 8, *chave, 2, 8) != 0) return falha("a atualização foi assinada com outra chave");
  const auto* pk = reinterpret_cast<const unsigned char*>(chave->data() + 10);
  const auto* s = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  std::string mensagem;
  if (sig->compare(0, 2, "ED") == 0) {  // the file's BLAKE2b-512 is signed
    unsigned char h[crypto_generichash_BYTES_MAX];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), nullptr, 0);
    mensagem.assign(reinterpret_cast<char*>(h), sizeof h);
  } else if (sig->compare(0, 2, "Ed") == 0) {
    mensagem.assign(dados);
  } else {
    return falha("algoritmo de assinatura desconhecido");
  }
  if (crypto_sign_verify_detached(s, reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(), pk) != 0)
    return falha("a assinatura da atualização não confere");
  std::string confiavel = sig->substr(10, 64) + ls[2].substr(std::string("trusted comment: ").size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(confiavel.data()), confiavel.size(), pk) != 0)
    return falha("a assinatura da atualização não confere");
  return feito();
}

Resultado<std::optional<Versao>> procurar(const std::string& endpoint, std::string_view atual) {
  http::Limites limites;
  limites.corpo_maximo = 1 << 20;
  auto r = http::baixar(endpoint, limites);
  if (!r.ok()) return falha(r.falha().texto);
  return ler_manifesto(r->corpo, atual);
}

Feito baixar_e_instalar(const Versao& v, std::string_view chave_publica, const std::filesystem::path& executavel) {
  http::Limites limites;
  limites.corpo_maximo = uint64_t{512} << 20;
  auto r = http::baixar(v.url, limites);
  if (!r.ok()) return falha(r.falha().texto);
  QUORLA_TENTAR(verificar_assinatura(r->corpo, v.assinatura, chave_publica));

  std::error_code ec;
  auto alvo = std::filesystem::canonical(executavel, ec);
  if (ec) return falha(ec.message());
  auto novo = alvo;
  novo += ".novo";
  {
    std::ofstream f(novo, std::ios::binary | std::ios::trunc);
    f.write(r->corpo.data(), static_cast<std::streamsize>(r->corpo.size()));
    f.close();
    if (!f) {
      std::filesystem::remove(novo, ec);
      return falha("não foi possível gravar a atualização");
    }
  }
  std::filesystem::permissions(novo, std::filesystem::perms(0755), ec);
  if (!ec) std::filesystem::rename(novo, alvo, ec);
  if (ec) {
    std::error_code ignorado;
    std::filesystem::remove(novo, ignorado);
    return falha(ec.message());
  }
  return feito();
}

}  // namespace quorla::plataforma::atualizacao
