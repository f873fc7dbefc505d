/*
 * Performs one blocking HTTP transfer per call on a fresh curl handle and sorts its failures by
 * where they arose. executar sets the options and lends curl a Transferencia on its own stack,
 * through which the callbacks share state. ao_cabecalho passes over interim answers and followed
 * redirects, judges the final status and size, and only then lets the receiver start; ao_receber
 * hands it the body after that. A callback that stops the transfer records its reason first, and
 * executar prefers that reason to curl's error code. The two download functions are receivers
 * built on executar, one filling a string and the other a file.
 */
#include "base/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/arquivo_inteiro.h"
#include "base/conexao_viva.h"
#include "base/expediente.h"

namespace quorla::http {
namespace {

constexpr long maximo_de_redirecionamentos = 10;

struct FecharCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, FecharCurl>;
using Lista = std::unique_ptr<curl_slist, LiberarLista>;

void iniciar_curl() {
  // curl_global_init must run once before any handle and is not safe to race.
  static std::once_flag uma_vez;
  // Threads that arrive during the first call wait here until it has finished, so none creates a
  // handle too early.
  std::call_once(uma_vez, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      std::fprintf(stderr, "quorla: curl_global_init falhou\n");
      std::abort();
    }
  });
}

// Folds only ASCII letters and ignores the locale, which suits header names and URL schemes.
bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto minuscula = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  }
  return true;
}

// Also drops the line ending, so the bare "\r\n" that closes a header block becomes empty, which
// is how ao_cabecalho recognises it.
std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Everything one transfer's callbacks share.
struct Transferencia {
  // This pointer and the next two are borrowed from executar, which outlives every callback
  // because curl_easy_perform blocks.
  CURL* curl = nullptr;
  const Pedido* pedido = nullptr;
  const Receptor* receptor = nullptr;
  // Its headers start over with each status line, while status is filled in only for the final
  // answer.
  Resposta resposta;
  bool cabecalhos_finais = false;  // the final (non-redirect, non-interim) headers are complete
  std::optional<FalhaHttp> falha;  // set by a callback that aborted the transfer
  // Bytes handed to curl since the body was last rewound.
  uint64_t enviados = 0;
};

// The client's words for a failed transfer, without the URL (curl's detailed messages name hosts and
// ports at most, but a text that quotes a URL falls back to the generic one).
std::string texto_do_curl(CURLcode codigo, const char* detalhe, const std::string& url) {
  std::string d = detalhe ? detalhe : "";
  while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
  // An empty url must be excluded, since find("") matches at position 0 and would discard every
  // message.
  bool cita_url = d.find("://") != std::string::npos || (!url.empty() && d.find(url) != std::string::npos);
  if (d.empty() || cita_url) return curl_easy_strerror(codigo);
  return d;
}

// Receives one header line per call. Returning anything but the line's full length makes curl
// abort, so each "return 0" below first stores the failure that executar will report. With a 302
// naming a Location and then a 200, the first block is skipped at its blank line, the second
// status line clears its headers, and only the 200 reaches the receiver.
size_t ao_cabecalho(char* dados, size_t tamanho, size_t n, void* p) {
  auto& t = *static_cast<Transferencia*>(p);
  std::string_view linha(dados, tamanho * n);
  const size_t tudo = tamanho * n;
  if (linha.rfind("HTTP/", 0) == 0) {  // status line: a new response begins
    t.resposta.cabecalhos.clear();
    return tudo;
  }
  if (aparar(linha).empty()) {  // end of this response's headers
    long codigo = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &codigo);
    if (codigo >= 100 && codigo < 200) return tudo;  // interim answer
    if (codigo >= 300 && codigo < 400) {
      // curl follows every 3xx that names a Location (or fails the transfer when it may not).
      if (t.resposta.cabecalho("location") != nullptr) return tudo;
    }
    // Past this point the answer is the final one. A 3xx without a Location, such as 304, also
    // gets here and fails the range test below.
    t.resposta.status = codigo;
    t.cabecalhos_finais = true;
    if (codigo < 200 || codigo > 299) {
      t.falha = FalhaHttp{TipoDeFalha::status, status_com_frase(codigo), codigo};
      // Stopping at the headers means the body of an error answer never reaches the receiver.
      return 0;
    }
    // Stays at -1 when the server announces no length; tamanho is then empty and ao_receber alone
    // enforces the limit.
    curl_off_t anunciado = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
    // Hides the parameter of the same name: from here on it is the announced body length, not
    // curl's element size.
    std::optional<uint64_t> tamanho;
    if (anunciado >= 0) tamanho = uint64_t(anunciado);
    const auto& maximo = t.pedido->limites.corpo_maximo;
    if (maximo && tamanho && *tamanho > *maximo) {
      t.falha = FalhaHttp{TipoDeFalha::grande, "resposta maior que o limite de " + std::to_string(*maximo) + " bytes", codigo};
      return 0;
    }
    // Runs before any body byte is delivered, so a receiver can prepare its destination here; its
    // failure becomes destino.
    if (t.receptor->ao_comecar) {
      auto r = t.receptor->ao_comecar(t.resposta, tamanho);
      if (!r.ok()) {
        t.falha = FalhaHttp{TipoDeFalha::destino, r.erro(), codigo};
        return 0;
      }
    }
    return tudo;
  }
  auto dois_pontos = linha.find(':');
  if (dois_pontos != std::string_view::npos) {
    t.resposta.cabecalhos.push_back(
        {std::string(aparar(linha.substr(0, dois_pontos))), std::string(aparar(linha.substr(dois_pontos + 1)))});
  }
  return tudo;
}

// Takes the body in pieces as they arrive, with the same rule as for headers: a return other than
// the full size aborts.
size_t ao_receber(char* dados, size_t tamanho, size_t n, void* p) {
  auto& t = *static_cast<Transferencia*>(p);
  const size_t tudo = tamanho * n;
  if (!t.cabecalhos_finais) return tudo;  // the body of a redirect
  const auto& maximo = t.pedido->limites.corpo_maximo;
  // Tested before counting or delivering, so the receiver never gets more than the limit. With a
  // maximum of 10 and 8 bytes already in, a piece of 4 makes 12 and is refused whole.
  if (maximo && t.resposta.bytes + tudo > *maximo) {
    t.falha = FalhaHttp{TipoDeFalha::grande, "resposta maior que o limite de " + std::to_string(*maximo) + " bytes",
                        t.resposta.status};
    return 0;
  }
  t.resposta.bytes += tudo;
  if (t.receptor->ao_receber) {
    auto r = t.receptor->ao_receber(std::string_view(dados, tudo));
    if (!r.ok()) {
      t.falha = FalhaHttp{TipoDeFalha::destino, r.erro(), t.resposta.status};
      return 0;
    }
  }
  return tudo;
}

// Fills curl's buffer from the request's body. A return of 0 tells curl that the body has ended,
// so an error needs the distinct abort code.
size_t ao_ler_corpo(char* destino, size_t tamanho, size_t n, void* p) {
  auto& t = *static_cast<Transferencia*>(p);
  auto r = t.pedido->corpo->ler(destino, tamanho * n);
  if (!r.ok()) {
    t.falha = FalhaHttp{TipoDeFalha::origem, r.erro(), 0};
    return CURL_READFUNC_ABORT;
  }
  t.enviados += *r;
  return *r;
}

// curl calls this when it must send the body again, for instance after a 307 redirect. Only a
// return to the very start is supported, and only if the body supplies recomecar.
int ao_recomecar_corpo(void* p, curl_off_t deslocamento, int origem) {
  auto& t = *static_cast<Transferencia*>(p);
  if (deslocamento != 0 || origem != SEEK_SET || !t.pedido->corpo->recomecar) return CURL_SEEKFUNC_CANTSEEK;
  auto r = t.pedido->corpo->recomecar();
  if (!r.ok()) {
    t.falha = FalhaHttp{TipoDeFalha::origem, r.erro(), 0};
    return CURL_SEEKFUNC_FAIL;
  }
  t.enviados = 0;
  return CURL_SEEKFUNC_OK;
}

// Called by curl about once a second, and more often while data flows: aborts once the program quits.
int ao_progresso(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return trabalho_cancelado() ? 1 : 0; }

}  // namespace

// Answers the first header of that name, or null. The pointer refers into cabecalhos and dies when
// that list changes.
const std::string* Resposta::cabecalho(std::string_view nome) const {
  for (const auto& c : cabecalhos)
    if (iguais_sem_caixa(c.nome, nome)) return &c.valor;
  return nullptr;
}

CorpoDoPedido corpo_de_texto(std::string bytes) {
  // Bytes and position are held by shared_ptr because both callables need them after this function
  // returns; copies of the body therefore share one reading position.
  auto dados = std::make_shared<std::string>(std::move(bytes));
  auto posicao = std::make_shared<size_t>(0);
  CorpoDoPedido c;
  c.tamanho = dados->size();
  c.ler = [dados, posicao](char* destino, size_t tamanho) -> Resultado<size_t> {
    // Ten bytes read through a buffer of 4 give 4, 4, 2 and then 0, which marks the end.
    size_t n = std::min(tamanho, dados->size() - *posicao);
    std::memcpy(destino, dados->data() + *posicao, n);
    *posicao += n;
    return n;
  };
  c.recomecar = [posicao]() -> Feito {
    *posicao = 0;
    return feito();
  };
  return c;
}

// Blocks the calling thread until the transfer ends. The request and receiver are used by
// reference throughout and must stay alive until it returns.
Desfecho<Resposta> executar(const Pedido& pedido, const Receptor& receptor) {
  iniciar_curl();
  Curl curl(curl_easy_init());
  if (!curl) return FalhaHttp{TipoDeFalha::envio, "não foi possível criar o cliente HTTP", 0};
  CURL* c = curl.get();

  Transferencia t;
  t.curl = c;
  t.pedido = &pedido;
  t.receptor = &receptor;
  char detalhe[CURL_ERROR_SIZE] = {};

  const auto& l = pedido.limites;
  curl_easy_setopt(c, CURLOPT_URL, pedido.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A transfer that started on HTTPS stays on it: a redirect down to plain HTTP is refused, as browsers do.
  bool seguro = pedido.url.size() >= 8 && iguais_sem_caixa(std::string_view(pedido.url).substr(0, 8), "https://");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, maximo_de_redirecionamentos);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM-based DNS time-outs
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(l.conexao.count()));
  manter_conexao_viva(c);
  // Together with the next option this ends a stalled transfer: one that stays below
  // bytes_por_segundo for tempo_lento. No limit on total time is set, so a large file may take as
  // long as it keeps moving.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, l.bytes_por_segundo);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(l.tempo_lento.count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ao_cabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ao_receber);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ao_progresso);
  // Progress calls are off by default; without this line ao_progresso would not run and quitting
  // could not cut a transfer short.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  Lista cabecalhos;
  auto acrescentar = [&](const std::string& linha) {
    curl_slist* nova = curl_slist_append(cabecalhos.get(), linha.c_str());
    // Appending to a list that has entries returns the same head. Ownership is released first
    // because reset with the pointer already held would free the list still in use.
    if (nova) {
      (void)cabecalhos.release();
      cabecalhos.reset(nova);
    }
  };
  // libcurl takes "Name:" as the removal of a header and "Name;" as a header with an empty value.
  for (const auto& h : pedido.cabecalhos)
    acrescentar(h.remover ? h.nome + ":" : h.valor.empty() ? h.nome + ";" : h.nome + ": " + h.valor);

  // A GET that carries a body falls to the last branch, since HTTPGET would drop the upload. A
  // HEAD never sends its body.
  if (pedido.metodo == "GET" && !pedido.corpo) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (pedido.metodo == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    if (pedido.corpo) {
      // UPLOAD makes curl read the body through ao_ler_corpo. It would name the method PUT by
      // itself; CUSTOMREQUEST below puts the request's own method in its place.
      curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(pedido.corpo->tamanho));
      curl_easy_setopt(c, CURLOPT_READFUNCTION, ao_ler_corpo);
      curl_easy_setopt(c, CURLOPT_READDATA, &t);
      curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, ao_recomecar_corpo);
      curl_easy_setopt(c, CURLOPT_SEEKDATA, &t);
      // Servers that ignore "Expect: 100-continue" would cost a second per upload.
      acrescentar("Expect:");
    }
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, pedido.metodo.c_str());
  }
  // Must follow the last acrescentar: the list may get its first entry from the "Expect:" line,
  // and until then there is no head to pass.
  if (cabecalhos) curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

  CURLcode codigo = curl_easy_perform(c);
  // Checked before curl's code, which for a callback's abort is just a generic write or read
  // error.
  if (t.falha) return *t.falha;
  if (codigo != CURLE_OK) {
    // The same curl error counts as envio before the final headers and as corpo after them: a
    // connection lost while waiting for the answer is the first, one lost halfway through the
    // download the second. An abort by ao_progresso is sorted the same way.
    auto tipo = t.cabecalhos_finais ? TipoDeFalha::corpo : TipoDeFalha::envio;
    return FalhaHttp{tipo, texto_do_curl(codigo, detalhe, pedido.url), t.resposta.status};
  }
  if (!t.cabecalhos_finais) {
    // Only reachable when a redirect could not be followed and curl still reported success.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return FalhaHttp{TipoDeFalha::status, status_com_frase(status), status};
    t.resposta.status = status;
  }
  return std::move(t.resposta);
}

// Collects the body in memory; after a failure the part received is discarded.
Desfecho<RespostaComCorpo> baixar(const std::string& url, const Limites& limites) {
  Pedido pedido;
  pedido.url = url;
  pedido.limites = limites;
  std::string corpo;
  Receptor receptor;
  // An announced 1 GiB reserves only 256 MiB here, and an unannounced length reserves nothing.
  receptor.ao_comecar = [&](const Resposta&, std::optional<uint64_t> tamanho) -> Feito {
    // Reserving the announced size avoids repeated copies of large bodies. The announcement is the
    // server's word, so only a bounded amount is reserved up front; growth covers the rest.
    if (tamanho) corpo.reserve(size_t(std::min<uint64_t>(*tamanho, uint64_t(256) << 20)));
    return feito();
  };
  receptor.ao_receber = [&](std::string_view pedaco) -> Feito {
    corpo.append(pedaco);
    return feito();
  };
  auto r = executar(pedido, receptor);
  if (!r.ok()) return r.falha();
  return RespostaComCorpo{std::move(r.valor()), std::move(corpo)};
}

Desfecho<Resposta> baixar_para_arquivo(const std::string& url, const std::filesystem::path& arquivo,
                                       const Limites& limites) {
  Pedido pedido;
  pedido.url = url;
  pedido.limites = limites;
  // Holds no file until ao_comecar opens one. ao_receber can rely on it because executar delivers
  // no body before that step has succeeded.
  Descritor f;
  Receptor receptor;
  receptor.ao_comecar = [&](const Resposta&, std::optional<uint64_t>) -> Feito {
    // Opened only for a 2xx answer, so a failed request leaves no file behind.
    auto aberto = abrir_para_gravar(arquivo);
    if (!aberto) return aberto.falha();
    f = std::move(*aberto);
    return feito();
  };
  // A failed write is returned to the transfer, which stops at once and reports destino.
  receptor.ao_receber = [&](std::string_view pedaco) { return gravar_tudo(f, pedaco); };
  auto r = executar(pedido, receptor);
  if (!r.ok()) return r.falha();
  // Closing is part of the write: an error that appears only now turns a complete transfer into a
  // failure.
  if (auto fechado = f.fechar(); !fechado) return FalhaHttp{TipoDeFalha::destino, fechado.erro(), r->status};
  return r;
}

// Phrases come from this table rather than the server's status line, as HTTP/2 sends none. The
// views point at literals and stay valid; an unlisted code gives an empty one.
std::string_view frase_do_status(long s) {
  switch (s) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

// Gives "404 Not Found" for 404, and just "599" for an unlisted 599, without a trailing space.
std::string status_com_frase(long status) {
  std::string texto = std::to_string(status);
  auto frase = frase_do_status(status);
  if (!frase.empty()) {
    texto += ' ';
    texto += frase;
  }
  return texto;
}

}  // namespace quorla::http
