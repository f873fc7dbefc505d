// The program's HTTP client over libcurl, used by the native downloads and uploads (history package, media,
// file commands).
//
// Every request gets a fresh curl handle: nothing (connections, cookies, DNS cache) is shared between
// requests. Only http and https are spoken, also on redirects, which are followed up to 10 times. A transfer
// has a connect time-out of a few seconds and aborts when it stalls (too few bytes per second for too long);
// there is no limit on its total time. TCP keep-alive probes every connection, so that a peer gone silent
// (a changed network, a dropped NAT mapping) is noticed even while no byte is due. Statuses outside 200-299 are failures and their bodies are not read.
//
// Failure texts never carry the request's URL: pre-signed URLs are credentials.
//
// Thread safety: every function may be called from any thread at once; callbacks run on the calling thread
// before the call returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/resultado.h"

namespace quorla::http {

struct Cabecalho {
  std::string nome;
  std::string valor;
  // Removes a header that libcurl would add of its own accord (such as "Accept") instead of sending one.
  bool remover = false;
};

struct Limites {
  std::chrono::milliseconds conexao{std::chrono::seconds(5)};
  // The transfer aborts when fewer than `bytes_por_segundo` flow, on average, over `tempo_lento`.
  long bytes_por_segundo = 1;
  std::chrono::seconds tempo_lento{60};
  // Largest body of the answer accepted, in bytes; none: unbounded.
  std::optional<uint64_t> corpo_maximo;
};

// The body of a request, read piece by piece. `ler` fills at most `tamanho` bytes and answers how many
// it wrote (0 only at the end); a failure aborts the request. `recomecar`, when given, rewinds to the start
// so that the body can be sent again after a redirect.
struct CorpoDoPedido {
  uint64_t tamanho = 0;
  std::function<Resultado<size_t>(char* destino, size_t tamanho)> ler;
  std::function<Feito()> recomecar;
};

// A body already in memory (copied into the request).
CorpoDoPedido corpo_de_texto(std::string bytes);

struct Pedido {
  std::string metodo = "GET";  // any method; GET and HEAD send no body
  std::string url;
  std::vector<Cabecalho> cabecalhos;
  std::optional<CorpoDoPedido> corpo;
  Limites limites;
};

// The final answer's status line and headers (those of redirects are dropped).
struct Resposta {
  long status = 0;
  std::vector<Cabecalho> cabecalhos;
  uint64_t bytes = 0;  // body bytes received

  // The first header of that name, compared without regard to ASCII case.
  const std::string* cabecalho(std::string_view nome) const;
};

// Where the answer's body goes. `ao_comecar` runs once the final 2xx headers are in, with the announced
// length when there is one; `ao_receber` gets the body in pieces. A failure of either aborts the transfer.
struct Receptor {
  std::function<Feito(const Resposta& cabecalhos, std::optional<uint64_t> tamanho)> ao_comecar;
  std::function<Feito(std::string_view pedaco)> ao_receber;
};

enum class TipoDeFalha {
  envio,    // no answer: bad URL, refused protocol, no connection, TLS, connect time-out, redirect loop
  status,   // the final status is outside 200-299 (`status` holds it; the body was not read)
  corpo,    // the answer started but its body could not be read to the end (also a stall)
  grande,   // the body is larger than Limites::corpo_maximo
  destino,  // the receptor refused a piece (its own text)
  origem,   // the request body could not be read (its own text)
};

struct FalhaHttp {
  TipoDeFalha tipo;
  std::string texto;  // the HTTP client's text (envio, corpo), "404 Not Found" (status), or the callback's
  long status = 0;
};

// A value or a FalhaHttp.
template <class T>
class [[nodiscard]] Desfecho {
 public:
  Desfecho(T valor) : v_(std::move(valor)) {}   // NOLINT: implicit by design
  Desfecho(FalhaHttp f) : v_(std::move(f)) {}   // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  T& valor() & { return std::get<T>(v_); }
  T&& valor() && { return std::get<T>(std::move(v_)); }
  const T& valor() const& { return std::get<T>(v_); }
  T* operator->() { return &std::get<T>(v_); }
  const FalhaHttp& falha() const { return std::get<FalhaHttp>(v_); }

 private:
  std::variant<T, FalhaHttp> v_;
};

// Sends one request and streams the answer's body into `receptor`.
Desfecho<Resposta> executar(const Pedido& pedido, const Receptor& receptor);

struct RespostaComCorpo {
  Resposta resposta;
  std::string corpo;
};

// GET into memory.
Desfecho<RespostaComCorpo> baixar(const std::string& url, const Limites& limites = {});

// GET straight into `arquivo` (created or truncated). On failure the file may hold part of the body; the
// caller removes it.
Desfecho<Resposta> baixar_para_arquivo(const std::string& url, const std::filesystem::path& arquivo,
                                       const Limites& limites = {});

// The standard reason phrase of a status ("Not Found"), or "" for a code that has none.
std::string_view frase_do_status(long status);
// "404 Not Found"; a code without a standard phrase is given alone.
std::string status_com_frase(long status);

}  // namespace quorla::http
