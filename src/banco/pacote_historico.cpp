#include "banco/pacote_historico.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "banco/historico_textos.h"
#include "banco/texto_unicode.h"

namespace quorla::banco::historico {
namespace {

namespace t = textos_historico;

void iniciar_sodium() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    if (sodium_init() < 0) {
      std::fprintf(stderr, "quorla: sodium_init falhou\n");
      std::abort();
    }
  });
}

struct Inflador {
  z_stream z{};
  bool aberto = false;
  ~Inflador() {
    if (aberto) inflateEnd(&z);
  }
};

std::string em_mib(uint64_t bytes) { return std::to_string(bytes >> 20); }

// Parses one whole UTF-8 JSON text (nothing after it); none on any fault.
std::optional<Json> interpretar(std::string_view texto) {
  auto v = ler_json(texto);
  if (!v) return std::nullopt;
  return std::move(*v);
}

}  // namespace

std::string preencher(std::string_view modelo, std::string_view valor) {
  std::string s(modelo);
  auto pos = s.find("{}");
  if (pos != std::string::npos) s.replace(pos, 2, valor);
  return s;
}

std::optional<Chave> ler_chave(std::string_view chave) {
  iniciar_sodium();
  auto texto = aparar_unicode(chave);
  Chave k;
  size_t tamanho = 0;
  // With no end pointer, libsodium refuses anything but the whole text in the URL-safe alphabet, "=" and
  // non-zero trailing bits included; a text that decodes to more than 32 bytes overflows the buffer and fails.
  if (sodium_base642bin(k.data(), k.size(), texto.data(), texto.size(), nullptr, &tamanho, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  if (tamanho != k.size()) return std::nullopt;
  return k;
}

Resultado<std::string> abrir_pacote(std::string_view pacote, const Chave& chave) {
  iniciar_sodium();
  if (pacote.size() < tamanho_minimo || pacote.substr(0, 4) != magica) return falha(t::arquivo_invalido);
  const auto* nonce = reinterpret_cast<const unsigned char*>(pacote.data() + 4);
  auto cifrado = pacote.substr(4 + tamanho_do_nonce);
  std::string claro(cifrado.size() - tamanho_da_etiqueta, '\0');
  unsigned long long tamanho = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(claro.data()), &tamanho, nullptr,
                                                 reinterpret_cast<const unsigned char*>(cifrado.data()),
                                                 cifrado.size(), nullptr, 0, nonce, chave.data()) != 0)
    return falha(t::chave_errada);
  claro.resize(size_t(tamanho));
  return claro;
}

Resultado<std::string> descomprimir(std::string_view gzip, uint64_t maximo) {
  Inflador inf;
  if (inflateInit2(&inf.z, 16 + MAX_WBITS) != Z_OK) return falha(t::corrompido);  // gzip wrapper only
  inf.aberto = true;
  // Starts at four times the input and grows as needed, never past the cap (plus one byte to detect it).
  const uint64_t teto = maximo + 1;
  std::string saida;
  saida.resize(size_t(std::clamp<uint64_t>(uint64_t(gzip.size()) * 4, 64, teto)));
  size_t escritos = 0;
  inf.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  size_t restante = gzip.size();
  for (;;) {
    if (escritos == saida.size()) {
      if (saida.size() >= teto) return falha(preencher(t::documento_grande, em_mib(maximo)));
      saida.resize(size_t(std::min<uint64_t>(uint64_t(saida.size()) * 2, teto)));
    }
    // zlib counts in 32-bit units: feed large buffers in slices.
    uInt entrada = uInt(std::min<size_t>(restante, 1u << 30));
    uInt espaco = uInt(std::min<size_t>(saida.size() - escritos, 1u << 30));
    inf.z.avail_in = entrada;
    inf.z.next_out = reinterpret_cast<Bytef*>(saida.data() + escritos);
    inf.z.avail_out = espaco;
    int r = inflate(&inf.z, Z_NO_FLUSH);
    restante -= entrada - inf.z.avail_in;
    escritos += espaco - inf.z.avail_out;
    if (escritos > maximo) return falha(preencher(t::documento_grande, em_mib(maximo)));
    if (r == Z_STREAM_END) break;
    if (r == Z_BUF_ERROR && inf.z.avail_out != 0 && restante == 0) return falha(t::corrompido);  // truncated
    if (r != Z_OK && r != Z_BUF_ERROR) return falha(t::corrompido);
  }
  // One gzip stream: bytes after its trailer are not part of any document.
  if (restante != 0) return falha(t::corrompido);
  saida.resize(escritos);
  return saida;
}

Resultado<Json> ler_documento(std::string_view texto) {
  auto lido = interpretar(texto);
  if (!lido) return falha(t::corrompido);
  Json& doc = *lido;
  if (!doc.is_object()) return falha(t::formato_desconhecido);
  auto app = doc.find("app");
  if (app == doc.end() || !app->is_string() || app->get_ref<const std::string&>() != "quorla")
    return falha(t::formato_desconhecido);
  auto v = doc.find("v");
  // nlohmann keeps 1.0 as a floating-point value, so only an integer literal passes.
  if (v == doc.end() || !v->is_number_integer() || v->get<int64_t>() != 1) return falha(t::formato_desconhecido);
  auto msgs = doc.find("messages");
  if (msgs == doc.end() || !msgs->is_array()) return falha(t::formato_desconhecido);
  return std::move(*lido);
}

Resultado<Json> abrir_historico(std::string_view pacote, std::string_view chave, const Limites& limites) {
  auto k = ler_chave(chave);
  if (!k) return falha(t::chave_invalida);
  auto claro = abrir_pacote(pacote, *k);
  if (!claro.ok()) return claro.falha();
  auto texto = descomprimir(claro.valor(), limites.documento_maximo);
  if (!texto.ok()) return texto.falha();
  claro = std::string();  // the plaintext is not needed past this point
  return ler_documento(texto.valor());
}

std::string texto_da_falha_de_download(const http::FalhaHttp& f, const Limites& limites) {
  switch (f.tipo) {
    case http::TipoDeFalha::status:
      return preencher(t::status_ruim, f.texto);
    case http::TipoDeFalha::corpo:
      return f.texto;
    case http::TipoDeFalha::grande:
      return preencher(t::pacote_grande, em_mib(limites.pacote_maximo));
    default:
      return preencher(t::sem_conexao, f.texto);
  }
}

}  // namespace quorla::banco::historico
