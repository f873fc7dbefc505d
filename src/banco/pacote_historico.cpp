#include "banco/pacote_historico.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <streambuf>
#include <vector>

#include "banco/historico_textos.h"
#include "banco/texto_unicode.h"
#include "base/expediente.h"
#include "base/json_em_partes.h"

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

// One gzip stream (its CRC checked by zlib) read out piece by piece.
class Inflador {
 public:
  enum Estado { mais, fim, erro };
  struct Passo {
    size_t escritos;
    Estado estado;
  };

  explicit Inflador(std::string_view gzip) : restante_(gzip.size()) {
    aberto_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;  // gzip wrapper only
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  }
  ~Inflador() {
    if (aberto_) inflateEnd(&z_);
  }
  Inflador(const Inflador&) = delete;
  Inflador& operator=(const Inflador&) = delete;

  bool aberto() const { return aberto_; }
  size_t restante() const { return restante_; }

  // Fills up to `espaco` bytes of `destino`: `fim` once the stream and its trailer are through.
  Passo inflar(char* destino, size_t espaco) {
    size_t escritos = 0;
    while (escritos < espaco) {
      // zlib counts in 32-bit units: feed large buffers in slices.
      const uInt entrada = uInt(std::min<size_t>(restante_, 1u << 30));
      const uInt saida = uInt(std::min<size_t>(espaco - escritos, 1u << 30));
      z_.avail_in = entrada;
      z_.next_out = reinterpret_cast<Bytef*>(destino + escritos);
      z_.avail_out = saida;
      const int r = inflate(&z_, Z_NO_FLUSH);
      restante_ -= entrada - z_.avail_in;
      escritos += saida - z_.avail_out;
      if (r == Z_STREAM_END) return {escritos, fim};
      if (r == Z_BUF_ERROR && z_.avail_out != 0 && restante_ == 0) return {escritos, erro};  // truncated
      if (r != Z_OK && r != Z_BUF_ERROR) return {escritos, erro};
    }
    return {escritos, mais};
  }

 private:
  z_stream z_{};
  bool aberto_ = false;
  size_t restante_;
};

constexpr size_t janela = 256 * 1024;

// The inflated text as a stream for the JSON parser, a window at a time, ending (as too large) once more
// than `maximo` bytes have come out: the parser never sees more than that.
class FluxoInflado : public std::streambuf {
 public:
  FluxoInflado(std::string_view gzip, uint64_t maximo) : inflador_(gzip), janela_(janela), maximo_(maximo) {
    falhou_ = !inflador_.aberto();
  }
  bool falhou() const { return falhou_; }
  bool cancelado() const { return cancelado_; }
  bool grande() const { return grande_; }
  uint64_t total() const { return total_; }
  // Whether bytes follow the gzip stream's trailer (they belong to no document).
  bool sobra() const { return inflador_.restante() != 0; }

  // Inflates, without keeping it, whatever the parser left unread, so that the whole stream is checked (CRC,
  // size) in stream order as if it had been measured before the parse.
  void drenar() {
    setg(nullptr, nullptr, nullptr);
    while (proxima()) setg(nullptr, nullptr, nullptr);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return proxima() ? traits_type::to_int_type(janela_[0]) : traits_type::eof();
  }

 private:
  // The next window of text: false at the end, on a failure, or past `maximo`.
  bool proxima() {
    while (!terminou_ && !falhou_ && !grande_) {
      if (trabalho_cancelado()) {
        falhou_ = cancelado_ = true;
        break;
      }
      auto passo = inflador_.inflar(janela_.data(), janela_.size());
      terminou_ = passo.estado == Inflador::fim;
      falhou_ = passo.estado == Inflador::erro;
      total_ += passo.escritos;
      if (total_ > maximo_) {
        grande_ = true;
        break;
      }
      if (passo.escritos > 0) {
        setg(janela_.data(), janela_.data(), janela_.data() + passo.escritos);
        return true;
      }
    }
    return false;
  }

  Inflador inflador_;
  std::vector<char> janela_;
  uint64_t maximo_;
  uint64_t total_ = 0;
  bool terminou_ = false;
  bool falhou_ = false;
  bool cancelado_ = false;
  bool grande_ = false;
};

std::string em_mib(uint64_t bytes) { return std::to_string(bytes >> 20); }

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

Resultado<uint64_t> medir_gzip(std::string_view gzip, uint64_t maximo) {
  Inflador inf(gzip);
  if (!inf.aberto()) return falha(t::corrompido);
  std::vector<char> rascunho(janela);
  uint64_t total = 0;
  for (;;) {
    if (trabalho_cancelado()) return falha(texto_encerrando);
    auto passo = inf.inflar(rascunho.data(), rascunho.size());
    total += passo.escritos;
    if (total > maximo) return falha(preencher(t::documento_grande, em_mib(maximo)));
    if (passo.estado == Inflador::fim) break;
    if (passo.estado == Inflador::erro) return falha(t::corrompido);
  }
  // One gzip stream: bytes after its trailer are not part of any document.
  if (inf.restante() != 0) return falha(t::corrompido);
  return total;
}

Resultado<std::string> descomprimir(std::string_view gzip, uint64_t maximo) {
  auto tamanho = medir_gzip(gzip, maximo);
  if (!tamanho) return tamanho.falha();
  // One byte more than the text, so that the stream's end is read with room left.
  std::string saida(size_t(*tamanho) + 1, '\0');
  Inflador inf(gzip);
  size_t escritos = 0;
  while (inf.aberto() && escritos < saida.size()) {
    auto passo = inf.inflar(saida.data() + escritos, saida.size() - escritos);
    escritos += passo.escritos;
    if (passo.estado == Inflador::fim && escritos == *tamanho) {
      saida.resize(escritos);
      return saida;
    }
    if (passo.estado != Inflador::mais) break;
  }
  return falha(t::corrompido);
}

Resultado<Json> ler_documento_comprimido(std::string_view gzip, uint64_t maximo, uint64_t* tamanho,
                                         const ColetorDeElementos* coletor) {
  FluxoInflado fluxo(gzip, maximo);
  auto lido = ler_json_em_partes(fluxo, coletor);
  // The stream's own faults come first, in the order a measurement before the parse would meet them.
  fluxo.drenar();
  if (fluxo.cancelado()) return falha(texto_encerrando);
  if (fluxo.grande()) return falha(preencher(t::documento_grande, em_mib(maximo)));
  if (fluxo.falhou() || fluxo.sobra()) return falha(t::corrompido);
  if (tamanho) *tamanho = fluxo.total();
  if (!lido) return falha(t::corrompido);
  return verificar_documento(std::move(*lido));
}

Resultado<Json> ler_documento(std::string_view texto) {
  auto lido = ler_json(texto);
  if (!lido) return falha(t::corrompido);
  return verificar_documento(std::move(*lido));
}

Resultado<Json> verificar_documento(Json doc) {
  if (!doc.is_object()) return falha(t::formato_desconhecido);
  auto app = doc.find("app");
  if (app == doc.end() || !app->is_string() || app->get_ref<const std::string&>() != "quorla")
    return falha(t::formato_desconhecido);
  auto v = doc.find("v");
  // nlohmann keeps 1.0 as a floating-point value, so only an integer literal passes.
  if (v == doc.end() || !v->is_number_integer() || v->get<int64_t>() != 1) return falha(t::formato_desconhecido);
  auto msgs = doc.find("messages");
  if (msgs == doc.end() || !msgs->is_array()) return falha(t::formato_desconhecido);
  return doc;
}

Resultado<Json> abrir_historico(std::string_view pacote, std::string_view chave, const Limites& limites) {
  auto k = ler_chave(chave);
  if (!k) return falha(t::chave_invalida);
  auto claro = abrir_pacote(pacote, *k);
  if (!claro.ok()) return claro.falha();
  return ler_documento_comprimido(claro.valor(), limites.documento_maximo);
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
