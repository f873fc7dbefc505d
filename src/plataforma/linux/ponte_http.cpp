#include "plataforma/linux/ponte_http.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

#include "base/conexao_viva.h"
#include "porta/contexto.h"

namespace quorla::plataforma {
namespace {

struct SoltaEasy {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SoltaLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct SoltaShare {
  void operator()(CURLSH* s) const { curl_share_cleanup(s); }
};
struct SoltaMulti {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

constexpr int redirecionamentos_maximos = 10;
// A body is handed to the page whole when it ends, or in pieces of this size while a large one arrives: the
// page assembles every body before it uses it, so smaller pieces would only cost round trips.
constexpr size_t pedaco_maximo = 1 << 20;

const char* texto_cancelado = "Pedido cancelado";
const char* texto_renovada = "Conexão encerrada para renovar as conexões";

// A connect to an unreachable address gives up within a few seconds (a silent peer: see conexao_viva.h).
constexpr long conexao_ms = 5000;

struct SoltaUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Scheme, host and port of a URL (the port filled in from the scheme), as a browser compares origins; empty
// when the URL does not parse.
struct Origem {
  std::string esquema, host, porta;
  bool operator==(const Origem&) const = default;
};
Origem origem_de(const std::string& url) {
  std::unique_ptr<CURLU, SoltaUrl> u(curl_url());
  Origem o;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return o;
  auto parte = [&](CURLUPart p, unsigned flags) {
    char* v = nullptr;
    std::string r;
    if (curl_url_get(u.get(), p, &v, flags) == CURLUE_OK && v) r = v;
    curl_free(v);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  };
  o.esquema = parte(CURLUPART_SCHEME, 0);
  o.host = parte(CURLUPART_HOST, 0);
  o.porta = parte(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return o;
}

// Headers that carry the page's credentials: they go only to the origin the page named.
bool credencial(const std::string& nome) {
  return curl_strequal(nome.c_str(), "authorization") || curl_strequal(nome.c_str(), "cookie") ||
         curl_strequal(nome.c_str(), "proxy-authorization");
}

}  // namespace

// The process-wide cookie store, shared by the bridge's handles.
struct PonteHttp::Compartilhado {
  std::unique_ptr<CURLSH, SoltaShare> share{curl_share_init()};
  std::mutex travas[CURL_LOCK_DATA_LAST];

  Compartilhado() {
    curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC,
                      +[](CURL*, curl_lock_data d, curl_lock_access, void* p) {
                        static_cast<Compartilhado*>(p)->travas[d].lock();
                      });
    curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC,
                      +[](CURL*, curl_lock_data d, void* p) { static_cast<Compartilhado*>(p)->travas[d].unlock(); });
    curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this);
  }
};

struct PonteHttp::Transferencia {
  Inicio inicio;
  std::atomic<bool> cancelado{false};
  std::function<void()> esquecer;  // drops the request from the bridge once its reader was told the end
  std::function<void()> acordar;   // wakes the engine, which resumes a paused transfer
  size_t fila_maxima = 0;
  long tempo_parado = 0;
  std::atomic<bool> retomar{false};

  std::mutex mutex;
  bool enviado = false;
  bool pedido_pela_pagina = false;  // `enviar` was called (the transfer may have started before it)
  std::optional<Cabecalhos> cabecalhos_guardados;  // announced before `enviar` was called
  bool cabecalhos_prontos = false;
  bool fim = false;
  bool fim_entregue = false;  // a reader was told the body ended (or failed): nobody reads it again
  std::optional<std::string> erro;
  std::deque<std::string> fila;
  size_t na_fila = 0;
  bool pausado = false;  // the body stopped being taken in until the page reads what waits
  std::function<void(Resultado<Cabecalhos>)> ao_cabecalhos;
  std::function<void(Resultado<Pedaco>)> ao_pedaco;

  // The hop in flight, on the engine's thread only.
  std::unique_ptr<CURL, SoltaEasy> easy;
  std::unique_ptr<curl_slist, SoltaLista> lista;
  char erro_curl[CURL_ERROR_SIZE] = {0};
  std::string url, metodo;
  std::optional<std::string> corpo;
  int saltos = 0;
  bool nova_conexao = false;  // the next hop opens a connection of its own
  bool repetido = false;      // already sent again after its reused connection died

  // Per response, reset on each redirect.
  Cabecalhos atual;
  bool seguir = false;

  // Hands a waiting reader what there is: the rest of the body once it ended, a full piece before that.
  void entregar_leitura() {
    std::function<void(Resultado<Pedaco>)> cb;
    Resultado<Pedaco> r = Pedaco{};
    bool terminou = false;
    {
      std::lock_guard g(mutex);
      if (!ao_pedaco) return;
      if (!fila.empty() && (fim || erro || na_fila >= pedaco_maximo)) {
        Pedaco p;
        while (!fila.empty() && p.bytes.size() < pedaco_maximo) {
          p.bytes += fila.front();
          na_fila -= fila.front().size();
          fila.pop_front();
        }
        p.fim = fim && fila.empty() && !erro;
        r = std::move(p);
        if (pausado && na_fila < fila_maxima) {
          pausado = false;
          retomar = true;
        }
      } else if (erro) {
        r = falha(*erro);
      } else if (fim) {
        r = Pedaco{"", true};
      } else {
        return;
      }
      terminou = !r || r->fim;
      fim_entregue = terminou;
      cb = std::move(ao_pedaco);
      ao_pedaco = nullptr;
    }
    if (retomar && acordar) acordar();
    if (terminou && esquecer) esquecer();
    cb(std::move(r));
  }

  void falhar(std::string texto) {
    std::function<void(Resultado<Cabecalhos>)> cb;
    {
      std::lock_guard g(mutex);
      erro = texto;
      if (!cabecalhos_prontos) {
        cabecalhos_prontos = true;
        cb = std::move(ao_cabecalhos);
        ao_cabecalhos = nullptr;
      }
    }
    // A failed send ends the page's interest in the request, unless a read of it is already waiting.
    if (cb) {
      if (esquecer) esquecer();
      cb(falha(texto));
    }
    entregar_leitura();
  }

  void anunciar_cabecalhos() {
    std::function<void(Resultado<Cabecalhos>)> cb;
    Cabecalhos c;
    {
      std::lock_guard g(mutex);
      if (cabecalhos_prontos) return;
      cabecalhos_prontos = true;
      c = atual;
      cb = std::move(ao_cabecalhos);
      ao_cabecalhos = nullptr;
      if (!cb) cabecalhos_guardados = c;  // started early: `enviar` answers them when it comes
    }
    if (cb) cb(std::move(c));
  }

  void terminar() {
    anunciar_cabecalhos();
    {
      std::lock_guard g(mutex);
      fim = true;
    }
    entregar_leitura();
  }

  static size_t ao_cabecalho(char* dados, size_t, size_t n, void* p) {
    auto* t = static_cast<Transferencia*>(p);
    std::string linha(dados, n);
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
    if (linha.rfind("HTTP/", 0) == 0) {
      t->atual.cabecalhos.clear();
      auto esp = linha.find(' ');
      t->atual.status = esp == std::string::npos ? 0 : std::strtol(linha.c_str() + esp + 1, nullptr, 10);
    } else if (linha.empty()) {
      // End of one header block: interim (1xx) answers and followed redirects are not the answer.
      long s = t->atual.status;
      bool redirecao = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308);
      bool tem_destino = false;
      for (const auto& [k, v] : t->atual.cabecalhos)
        if (curl_strequal(k.c_str(), "location")) tem_destino = !v.empty();
      t->seguir = redirecao && tem_destino;
      if (s >= 200 && !t->seguir) t->anunciar_cabecalhos();
    } else {
      auto dp = linha.find(':');
      if (dp != std::string::npos) {
        std::string v = linha.substr(dp + 1);
        auto ini = v.find_first_not_of(" \t");
        t->atual.cabecalhos.emplace_back(linha.substr(0, dp), ini == std::string::npos ? "" : v.substr(ini));
      }
    }
    return t->cancelado ? 0 : n;
  }

  static size_t ao_corpo(char* dados, size_t, size_t n, void* p) {
    auto* t = static_cast<Transferencia*>(p);
    if (t->cancelado) return 0;
    if (t->seguir) return n;  // a redirect's body is dropped
    {
      std::lock_guard g(t->mutex);
      // What the page has not read yet stays bounded: past the cap the transfer pauses (the server then
      // waits on a full connection) until a read makes room; libcurl hands these bytes again on resuming.
      if (t->na_fila >= t->fila_maxima) {
        t->pausado = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      t->fila.emplace_back(dados, n);
      t->na_fila += n;
    }
    t->entregar_leitura();
    return n;
  }

  // The handle for the current hop; false when none could be made.
  bool preparar(CURLSH* share) {
    easy.reset(curl_easy_init());
    if (!easy) return false;
    CURL* c = easy.get();
    erro_curl[0] = '\0';
    lista.reset();
    for (const auto& [k, v] : inicio.cabecalhos) {
      if (!corpo && curl_strequal(k.c_str(), "content-type")) continue;
      // "Name;" is how libcurl sends a header with an empty value ("Name:" would drop it).
      lista.reset(curl_slist_append(lista.release(), (v.empty() ? k + ";" : k + ": " + v).c_str()));
    }
    lista.reset(curl_slist_append(lista.release(), "Expect:"));
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_SHARE, share);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro_curl);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, conexao_ms);
    http::manter_conexao_viva(c);
    if (nova_conexao) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    // An answer that stops arriving fails instead of holding the page's read forever (a paused transfer is
    // not measured: libcurl skips the check while the page has not read).
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, tempo_parado);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transferencia::ao_cabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transferencia::ao_corpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    if (metodo == "GET") {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (metodo == "HEAD") {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    }
    if (corpo) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo->size()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, corpo->c_str());
      if (metodo == "GET") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    }
    atual = Cabecalhos{};
    atual.url = url;
    seguir = false;
    return true;
  }

  // After a hop ended with `r`: answers true when a redirect within the scope needs another hop (already
  // prepared), false when the exchange is over (answered here).
  bool concluir(CURLcode r, CURLSH* share, const std::vector<std::string>& escopo) {
    if (cancelado) return falhar(texto_cancelado), false;
    if (r != CURLE_OK && morreu_em_conexao_reusada() && !repetido && inicio.repetivel) {
      // The kept connection was dead (the network changed under it, the service dropped it): once more on a
      // new one.
      repetido = true;
      return refazer(share);
    }
    if (r != CURLE_OK) return falhar(erro_curl[0] ? erro_curl : curl_easy_strerror(r)), false;
    char* destino = nullptr;
    if (seguir) curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &destino);
    if (!seguir || destino == nullptr) return terminar(), false;
    if (++saltos > redirecionamentos_maximos) return falhar("redirecionamentos demais"), false;
    std::string proxima = destino;
    if (!url_no_escopo(proxima, escopo)) return falhar("redirecionamento para um endereço não permitido"), false;
    // As a browser's fetch: never from HTTPS down to plain HTTP, and the credentials stay with the origin
    // the page asked for once a redirect leaves it (the shared cookie store still sends the new host's own).
    Origem de = origem_de(url), para = origem_de(proxima);
    if (de.esquema == "https" && para.esquema != "https")
      return falhar("redirecionamento de HTTPS para HTTP recusado"), false;
    if (!(de == para))
      std::erase_if(inicio.cabecalhos, [](const auto& c) { return credencial(c.first); });
    long s = atual.status;
    if ((s == 303 && metodo != "HEAD") || ((s == 301 || s == 302) && metodo == "POST")) {
      metodo = "GET";
      corpo.reset();
    }
    url = std::move(proxima);
    if (!preparar(share)) return falhar("não foi possível criar o pedido HTTP"), false;
    return true;
  }

  // Nothing of the answer was announced and the hop went over a connection made before it.
  bool morreu_em_conexao_reusada() {
    {
      std::lock_guard g(mutex);
      if (cabecalhos_prontos) return false;
    }
    long conexoes = 0;
    return curl_easy_getinfo(easy.get(), CURLINFO_NUM_CONNECTS, &conexoes) == CURLE_OK && conexoes == 0;
  }

  // The same hop again on a new connection: true when it is prepared, false when it failed (answered here).
  bool refazer(CURLSH* share) {
    nova_conexao = true;
    if (!preparar(share)) return falhar("não foi possível criar o pedido HTTP"), false;
    return true;
  }

  // Whether the page has started reading this answer: it can no longer be sent again.
  bool comecou_a_resposta() {
    std::lock_guard g(mutex);
    return cabecalhos_prontos;
  }
};

// Every transfer runs on one thread through one multi handle, so connections to the service are kept and
// reused (no new connection, nor TLS handshake, per request) and a request costs no thread of its own.
struct PonteHttp::Motor {
  std::unique_ptr<CURLM, SoltaMulti> multi{curl_multi_init()};
  CURLSH* share;
  std::vector<std::string> escopo;

  std::mutex mutex;  // also guards `multi` against the wake-ups of other threads while it is replaced
  bool parar = false;
  bool renovar = false;
  std::vector<std::shared_ptr<Transferencia>> novas;
  std::map<CURL*, std::shared_ptr<Transferencia>> ativas;  // the engine's thread only
  std::thread fio;

  Motor(CURLSH* s, std::vector<std::string> e) : share(s), escopo(std::move(e)) {
    fio = std::thread([this] { rodar(); });
  }
  ~Motor() {
    {
      std::lock_guard g(mutex);
      parar = true;
      curl_multi_wakeup(multi.get());
    }
    fio.join();
  }

  void adicionar(std::shared_ptr<Transferencia> t) {
    std::lock_guard g(mutex);
    novas.push_back(std::move(t));
    curl_multi_wakeup(multi.get());
  }
  void acordar() {
    std::lock_guard g(mutex);
    curl_multi_wakeup(multi.get());
  }
  void pedir_renovacao() {
    std::lock_guard g(mutex);
    renovar = true;
    curl_multi_wakeup(multi.get());
  }

  // Every transfer leaves the multi handle, which is then replaced: its cache of idle connections closes with
  // it. Those that may be sent again go out on new connections.
  void renovar_agora() {
    std::vector<std::shared_ptr<Transferencia>> de_novo;
    for (auto& [easy, t] : ativas) {
      curl_multi_remove_handle(multi.get(), easy);
      if (t->cancelado) t->falhar(texto_cancelado);
      else if (t->comecou_a_resposta() || !t->inicio.repetivel) t->falhar(texto_renovada);
      else if (t->refazer(share)) de_novo.push_back(std::move(t));
    }
    ativas.clear();
    {
      std::lock_guard g(mutex);
      multi.reset(curl_multi_init());
    }
    for (auto& t : de_novo) {
      curl_multi_add_handle(multi.get(), t->easy.get());
      ativas.emplace(t->easy.get(), std::move(t));
    }
  }

  void rodar() {
    for (;;) {
      std::vector<std::shared_ptr<Transferencia>> chegadas;
      bool renovacao = false;
      {
        std::lock_guard g(mutex);
        if (parar) break;
        chegadas.swap(novas);
        renovacao = std::exchange(renovar, false);
      }
      // Before the requests that arrived with it: those go out on the new connections.
      if (renovacao) renovar_agora();
      for (auto& t : chegadas) {
        if (t->cancelado) {
          t->falhar(texto_cancelado);
        } else if (!t->preparar(share)) {
          t->falhar("não foi possível criar o pedido HTTP");
        } else {
          curl_multi_add_handle(multi.get(), t->easy.get());
          ativas.emplace(t->easy.get(), std::move(t));
        }
      }
      // A cancelled transfer leaves at once: removing its handle closes the connection, which the server sees.
      for (auto& [easy, t] : ativas)
        if (t->retomar.exchange(false)) curl_easy_pause(easy, CURLPAUSE_CONT);
      for (auto it = ativas.begin(); it != ativas.end();) {
        if (!it->second->cancelado) {
          ++it;
          continue;
        }
        curl_multi_remove_handle(multi.get(), it->first);
        it->second->falhar(texto_cancelado);
        it = ativas.erase(it);
      }
      int correndo = 0;
      curl_multi_perform(multi.get(), &correndo);
      int restam = 0;
      while (CURLMsg* m = curl_multi_info_read(multi.get(), &restam)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        CURLcode r = m->data.result;
        auto it = ativas.find(easy);
        if (it == ativas.end()) continue;
        auto t = std::move(it->second);
        ativas.erase(it);
        curl_multi_remove_handle(multi.get(), easy);
        if (t->concluir(r, share, escopo)) {
          curl_multi_add_handle(multi.get(), t->easy.get());
          ativas.emplace(t->easy.get(), std::move(t));
        }
      }
      // Woken by a new or cancelled request, or sooner when libcurl has a time-out of its own to keep.
      curl_multi_poll(multi.get(), nullptr, 0, 30000, nullptr);
    }
    for (auto& [easy, t] : ativas) {
      curl_multi_remove_handle(multi.get(), easy);
      t->falhar(texto_cancelado);
    }
    ativas.clear();
  }
};

PonteHttp::PonteHttp(std::vector<std::string> escopo) : PonteHttp(std::move(escopo), Limites{}) {}

PonteHttp::PonteHttp(std::vector<std::string> escopo, Limites limites)
    : escopo_(std::move(escopo)),
      limites_(limites),
      compartilhado_(std::make_unique<Compartilhado>()),
      motor_(std::make_unique<Motor>(compartilhado_->share.get(), escopo_)) {}

PonteHttp::~PonteHttp() {
  {
    std::lock_guard g(mutex_);
    for (auto& [id, t] : pedidos_) t->cancelado = true;
  }
  motor_.reset();  // joins the engine's thread before the share it uses goes
}

std::shared_ptr<PonteHttp::Transferencia> PonteHttp::achar(uint64_t id) {
  std::lock_guard g(mutex_);
  auto it = pedidos_.find(id);
  return it == pedidos_.end() ? nullptr : it->second;
}

static bool metodo_valido(std::string_view metodo) {
  // An HTTP token: anything else (a space, CR or LF above all) would be written into the request line.
  constexpr std::string_view extras = "!#$%&'*+-.^_`|~";
  if (metodo.empty()) return false;
  for (char c : metodo)
    if (!std::isalnum(static_cast<unsigned char>(c)) && extras.find(c) == std::string_view::npos) return false;
  return true;
}

Resultado<uint64_t> PonteHttp::iniciar(Inicio inicio) {
  if (!url_no_escopo(inicio.url, escopo_)) return falha("endereço não permitido: " + inicio.url);
  if (!metodo_valido(inicio.metodo)) return falha("método HTTP inválido");
  auto t = std::make_shared<Transferencia>();
  t->fila_maxima = limites_.fila_maxima;
  t->tempo_parado = static_cast<long>(limites_.tempo_parado.count());
  t->acordar = [m = motor_.get()] { m->acordar(); };
  t->url = inicio.url;
  t->metodo = inicio.metodo;
  t->corpo = inicio.corpo;
  t->inicio = std::move(inicio);
  std::lock_guard g(mutex_);
  uint64_t id = proximo_++;
  // Holds the bridge by pointer: the bridge outlives every transfer's engine work (the engine joins first).
  t->esquecer = [this, id] {
    std::lock_guard g2(mutex_);
    pedidos_.erase(id);
  };
  pedidos_[id] = std::move(t);
  return id;
}

void PonteHttp::comecar(uint64_t id) {
  auto t = achar(id);
  if (!t) return;
  {
    std::lock_guard g(t->mutex);
    if (t->enviado) return;
    t->enviado = true;
  }
  motor_->adicionar(std::move(t));
}

void PonteHttp::enviar(uint64_t id, std::function<void(Resultado<Cabecalhos>)> pronto) {
  auto t = achar(id);
  if (!t) return pronto(falha("pedido desconhecido"));
  std::optional<Resultado<Cabecalhos>> ja;
  {
    std::lock_guard g(t->mutex);
    if (t->pedido_pela_pagina) return pronto(falha("pedido já enviado"));
    t->pedido_pela_pagina = true;
    if (t->enviado) {
      // Started early: what came meanwhile is answered now, else the engine answers it as it comes.
      if (!t->cabecalhos_prontos) {
        t->ao_cabecalhos = std::move(pronto);
        return;
      }
      if (t->cabecalhos_guardados) ja = std::move(*t->cabecalhos_guardados);
      else ja = falha(t->erro.value_or(texto_cancelado));
    } else {
      t->enviado = true;
      t->ao_cabecalhos = std::move(pronto);
    }
  }
  if (!ja) return motor_->adicionar(std::move(t));
  // A failed send ends the page's interest in the request, as when the failure met a waiting `enviar`.
  if (!*ja && t->esquecer) t->esquecer();
  pronto(std::move(*ja));
}

void PonteHttp::ler(uint64_t id, std::function<void(Resultado<Pedaco>)> pronto) {
  auto t = achar(id);
  if (!t) return pronto(falha("pedido desconhecido"));
  {
    std::lock_guard g(t->mutex);
    if (t->ao_pedaco) return pronto(falha("leitura já em andamento"));
    t->ao_pedaco = std::move(pronto);
  }
  // Answered now when the body is there, else by the engine as it arrives; the request is forgotten as its
  // reader is told the end.
  t->entregar_leitura();
}

void PonteHttp::cancelar(uint64_t id) {
  std::shared_ptr<Transferencia> t;
  {
    std::lock_guard g(mutex_);
    auto it = pedidos_.find(id);
    if (it == pedidos_.end()) return;
    t = it->second;
    pedidos_.erase(it);
  }
  t->cancelado = true;
  bool enviado;
  {
    std::lock_guard g(t->mutex);
    enviado = t->enviado;
  }
  // A request never sent has no engine work to report the cancel: answer its waiting callbacks here.
  if (!enviado) t->falhar(texto_cancelado);
  else motor_->acordar();
}

void PonteHttp::renovar_conexoes() { motor_->pedir_renovacao(); }

}  // namespace quorla::plataforma
