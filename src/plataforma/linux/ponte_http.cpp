#include "plataforma/linux/ponte_http.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "plataforma/contexto.h"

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

constexpr int redirecionamentos_maximos = 10;
constexpr size_t pedaco_maximo = 1 << 20;

const char* texto_cancelado = "Pedido cancelado";

}  // namespace

// The process-wide cookie store, shared by the bridge's handles under its own locks.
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

  std::mutex mutex;
  bool enviado = false;
  bool cabecalhos_prontos = false;
  bool fim = false;
  bool fim_entregue = false;  // a reader was told the body ended (or failed): nobody reads it again
  std::optional<std::string> erro;
  std::deque<std::string> fila;
  std::function<void(Resultado<Cabecalhos>)> ao_cabecalhos;
  std::function<void(Resultado<Pedaco>)> ao_pedaco;

  // Per response, reset on each redirect.
  Cabecalhos atual;
  bool seguir = false;

  // Hands a waiting reader what there is (called without the lock held by the caller's caller).
  void entregar_leitura() {
    std::function<void(Resultado<Pedaco>)> cb;
    Resultado<Pedaco> r = Pedaco{};
    {
      std::lock_guard g(mutex);
      if (!ao_pedaco) return;
      if (!fila.empty()) {
        Pedaco p;
        while (!fila.empty() && p.bytes.size() < pedaco_maximo) {
          p.bytes += fila.front();
          fila.pop_front();
        }
        p.fim = fim && fila.empty() && !erro;
        fim_entregue = p.fim;
        r = std::move(p);
      } else if (erro) {
        r = falha(*erro);
        fim_entregue = true;
      } else if (fim) {
        r = Pedaco{"", true};
        fim_entregue = true;
      } else {
        return;
      }
      cb = std::move(ao_pedaco);
      ao_pedaco = nullptr;
    }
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
    if (cb) cb(falha(texto));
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
    }
    if (cb) cb(std::move(c));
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
      t->fila.emplace_back(dados, n);
    }
    t->entregar_leitura();
    return n;
  }

  // The whole exchange, on its own thread.
  void executar(CURLSH* share, const std::vector<std::string>& escopo) {
    std::string url = inicio.url, metodo = inicio.metodo;
    std::optional<std::string> corpo = inicio.corpo;
    for (int salto = 0;; ++salto) {
      std::unique_ptr<CURL, SoltaEasy> c(curl_easy_init());
      if (!c) return falhar("não foi possível criar o pedido HTTP");
      char erro_curl[CURL_ERROR_SIZE] = {0};
      std::unique_ptr<curl_slist, SoltaLista> lista;
      for (const auto& [k, v] : inicio.cabecalhos) {
        if (!corpo && curl_strequal(k.c_str(), "content-type")) continue;
        // "Name;" is how libcurl sends a header with an empty value ("Name:" would drop it).
        lista.reset(curl_slist_append(lista.release(), (v.empty() ? k + ";" : k + ": " + v).c_str()));
      }
      lista.reset(curl_slist_append(lista.release(), "Expect:"));
      curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
      curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(c.get(), CURLOPT_ACCEPT_ENCODING, "");
      curl_easy_setopt(c.get(), CURLOPT_SHARE, share);
      curl_easy_setopt(c.get(), CURLOPT_COOKIEFILE, "");
      curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erro_curl);
      curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, 30000L);
      curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, lista.get());
      curl_easy_setopt(c.get(), CURLOPT_HEADERFUNCTION, &Transferencia::ao_cabecalho);
      curl_easy_setopt(c.get(), CURLOPT_HEADERDATA, this);
      curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, &Transferencia::ao_corpo);
      curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, this);
      curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, this);
      curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION,
                       +[](void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                         return static_cast<Transferencia*>(p)->cancelado ? 1 : 0;
                       });
      if (metodo == "GET") {
        curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
      } else if (metodo == "HEAD") {
        curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
      } else {
        curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, metodo.c_str());
      }
      if (corpo) {
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo->size()));
        curl_easy_setopt(c.get(), CURLOPT_COPYPOSTFIELDS, corpo->c_str());
        if (metodo == "GET") curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, "GET");
      }
      atual = Cabecalhos{};
      atual.url = url;
      seguir = false;

      CURLcode r = curl_easy_perform(c.get());
      if (cancelado) return falhar(texto_cancelado);
      if (r != CURLE_OK) return falhar(erro_curl[0] ? erro_curl : curl_easy_strerror(r));
      if (!seguir) break;

      char* destino = nullptr;
      curl_easy_getinfo(c.get(), CURLINFO_REDIRECT_URL, &destino);
      if (destino == nullptr) break;
      if (salto + 1 > redirecionamentos_maximos) return falhar("redirecionamentos demais");
      std::string proxima = destino;
      if (!url_no_escopo(proxima, escopo)) return falhar("redirecionamento para um endereço não permitido");
      long s = atual.status;
      if (s == 303 && metodo != "HEAD") {
        metodo = "GET";
        corpo.reset();
      } else if ((s == 301 || s == 302) && metodo == "POST") {
        metodo = "GET";
        corpo.reset();
      }
      url = proxima;
    }
    anunciar_cabecalhos();
    {
      std::lock_guard g(mutex);
      fim = true;
    }
    entregar_leitura();
  }
};

PonteHttp::PonteHttp(std::vector<std::string> escopo)
    : escopo_(std::move(escopo)), compartilhado_(std::make_unique<Compartilhado>()) {}

PonteHttp::~PonteHttp() {
  // Transfers still running keep their own reference; stop them.
  std::lock_guard g(mutex_);
  for (auto& [id, t] : pedidos_) t->cancelado = true;
}

std::shared_ptr<PonteHttp::Transferencia> PonteHttp::achar(uint64_t id) {
  std::lock_guard g(mutex_);
  auto it = pedidos_.find(id);
  return it == pedidos_.end() ? nullptr : it->second;
}

Resultado<uint64_t> PonteHttp::iniciar(Inicio inicio) {
  if (!url_no_escopo(inicio.url, escopo_)) return falha("endereço não permitido: " + inicio.url);
  auto t = std::make_shared<Transferencia>();
  t->inicio = std::move(inicio);
  std::lock_guard g(mutex_);
  uint64_t id = proximo_++;
  pedidos_[id] = std::move(t);
  return id;
}

void PonteHttp::enviar(uint64_t id, std::function<void(Resultado<Cabecalhos>)> pronto) {
  auto t = achar(id);
  if (!t) return pronto(falha("pedido desconhecido"));
  {
    std::lock_guard g(t->mutex);
    if (t->enviado) return pronto(falha("pedido já enviado"));
    t->enviado = true;
    t->ao_cabecalhos = std::move(pronto);
  }
  CURLSH* share = compartilhado_->share.get();
  // The transfer owns a reference; the bridge outlives every transfer (it lives until exit).
  std::thread([t, share, escopo = escopo_] { t->executar(share, escopo); }).detach();
}

void PonteHttp::ler(uint64_t id, std::function<void(Resultado<Pedaco>)> pronto) {
  auto t = achar(id);
  if (!t) return pronto(falha("pedido desconhecido"));
  {
    std::lock_guard g(t->mutex);
    if (t->ao_pedaco) return pronto(falha("leitura já em andamento"));
    t->ao_pedaco = std::move(pronto);
  }
  t->entregar_leitura();
  // Forgotten only once a reader was told the end: the transfer may finish between handing out a piece that
  // was not the last and this check, and the page then asks for the rest.
  std::lock_guard g(t->mutex);
  if (t->fim_entregue) {
    std::lock_guard g2(mutex_);
    pedidos_.erase(id);
  }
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
  // A request never sent has no thread to report the cancel: answer its waiting callbacks here.
  if (!enviado) t->falhar(texto_cancelado);
}

}  // namespace quorla::plataforma
