// Commands `nova_chave_historico` (a fresh phone-history key) and `aparelho` (the persistent device identity).
#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "banco/texto_unicode.h"
#include "base/arquivo_inteiro.h"
#include "programa/comandos_app.h"
#include "porta/pasta_de_dados.h"
#include "base/texto_unicode.h"

namespace quorla::comandos {
namespace {

constexpr const char* arquivo_do_aparelho = "aparelho.txt";
constexpr size_t minimo_do_id = 8;  // bytes, after trimming

// This operating system's name, shown in the device name on the phone's list of devices.
constexpr const char* sistema = "Linux";

void iniciar_sodium() {
  // A generator that cannot be seeded is an internal failure: no key or id may come from it.
  if (sodium_init() < 0) {
    std::fputs("libsodium não pôde ser iniciada\n", stderr);
    std::abort();
  }
}

// 36 lower-case hexadecimal digits and hyphens of a random version-4 UUID.
std::string novo_uuid_v4() {
  iniciar_sodium();
  std::array<unsigned char, 16> b;
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 0x0F];
  }
  return s;
}

std::string nome_do_aparelho() { return std::string("Quorla no ") + sistema; }

}  // namespace

Saida nova_chave_historico() {
  iniciar_sodium();
  std::array<unsigned char, 32> chave;
  randombytes_buf(chave.data(), chave.size());
  constexpr int variante = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::array<char, sodium_base64_ENCODED_LEN(32, variante)> texto;
  sodium_bin2base64(texto.data(), texto.size(), chave.data(), chave.size(), variante);
  sodium_memzero(chave.data(), chave.size());
  std::string resposta(texto.data());
  sodium_memzero(texto.data(), texto.size());
  return Resposta(Json(std::move(resposta)));
}

Saida aparelho(Aplicativo& app) {
  auto pasta = pasta_de_dados(app);
  if (!pasta) return pasta.falha();
  const auto caminho = *pasta / arquivo_do_aparelho;

  std::string id;
  if (auto lido = ler_arquivo_inteiro(caminho); lido && utf8_valido(*lido)) {
    auto aparado = banco::aparar_unicode(*lido);
    if (aparado.size() >= minimo_do_id) id = aparado;
  }
  if (id.empty()) {
    id = novo_uuid_v4();
    auto gravado = gravar_arquivo_inteiro(caminho, id);
    if (!gravado) return gravado.falha();  // never answer an id that is not kept
  }

  JsonOrdenado r = JsonOrdenado::object();
  r["deviceId"] = id;
  r["deviceName"] = nome_do_aparelho();
  r["sistema"] = sistema;
  return Resposta(r);
}

}  // namespace quorla::comandos
