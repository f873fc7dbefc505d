// midia_baixar of many 1 MB files from a loopback server, against the same downloads made by libcurl with
// three parallel transfers (a multi handle writing each body to a file). Prints the time of each and the
// growth of peak resident memory.
//
// The server runs in a child process and every measured run in a child of its own, so that each peak
// belongs to one run. Usage: bench_midia_baixar [arquivos=100] [MB por arquivo=1] [repetições=5]
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "apoio/servidor_http.h"
#include "programa/despachante.h"

namespace fs = std::filesystem;
using namespace quorla;

namespace {

int arquivos = 100;
size_t megas = 1;
int repeticoes = 5;

long rss_kb() {
  std::ifstream f("/proc/self/statm");
  long paginas = 0, residentes = 0;
  f >> paginas >> residentes;
  return residentes * (sysconf(_SC_PAGESIZE) / 1024);
}

long pico_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string url(uint16_t porta, int i) { return "http://127.0.0.1:" + std::to_string(porta) + "/f/" + std::to_string(i); }

// The baseline: libcurl's multi interface, three transfers at a time, each body written to its file.
void com_curl(uint16_t porta, const fs::path& pasta) {
  CURLM* multi = curl_multi_init();
  struct Um {
    CURL* curl;
    std::FILE* f;
  };
  std::vector<Um> ativos;
  int proximo = 0, rodando = 0;
  auto comecar = [&] {
    while (proximo < arquivos && ativos.size() < 3) {
      Um u{curl_easy_init(), std::fopen((pasta / (std::to_string(proximo) + ".bin")).c_str(), "wb")};
      curl_easy_setopt(u.curl, CURLOPT_URL, url(porta, proximo).c_str());
      curl_easy_setopt(u.curl, CURLOPT_WRITEDATA, u.f);
      curl_easy_setopt(u.curl, CURLOPT_WRITEFUNCTION, std::fwrite);
      curl_easy_setopt(u.curl, CURLOPT_FORBID_REUSE, 1L);
      curl_multi_add_handle(multi, u.curl);
      ativos.push_back(u);
      ++proximo;
    }
  };
  comecar();
  while (!ativos.empty()) {
    curl_multi_perform(multi, &rodando);
    int n = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &n)) {
      if (m->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(ativos.begin(), ativos.end(), [&](const Um& u) { return u.curl == m->easy_handle; });
      curl_multi_remove_handle(multi, it->curl);
      curl_easy_cleanup(it->curl);
      std::fclose(it->f);
      ativos.erase(it);
    }
    comecar();
    if (!ativos.empty()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_cleanup(multi);
}

void com_midia_baixar(uint16_t porta, testes::AppDeTeste& app, Estado& estado) {
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  Json pedidos = Json::array();
  for (int i = 0; i < arquivos; ++i)
    pedidos.push_back({{"id", "b" + std::to_string(i)}, {"url", url(porta, i)}, {"thumbnailUrl", nullptr},
                       {"mimeType", "application/octet-stream"}});
  auto r = testes::chamar(ctx, "midia_baixar", Json{{"pedidos", pedidos}}.dump());
  if (!r.ok) {
    std::fprintf(stderr, "midia_baixar falhou: %s\n", r.texto.c_str());
    std::_Exit(2);
  }
}

// Every file is there, whole: a fast run that fetched nothing would prove nothing.
void conferir(const fs::path& pasta) {
  int inteiros = 0;
  for (const auto& e : fs::directory_iterator(pasta)) inteiros += e.file_size() == (megas << 20);
  if (inteiros != arquivos) {
    std::fprintf(stderr, "%s: %d de %d arquivos inteiros\n", pasta.c_str(), inteiros, arquivos);
    std::_Exit(4);
  }
}

struct Medida {
  double segundos;
  long crescimento_kb;
};

template <class F>
double cronometrar(F f) {
  const auto inicio = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Runs one measurement in a child process and reads its figures back through a pipe. `corpo` answers the
// seconds of the timed part.
template <class F>
Medida medir(F corpo) {
  int canal[2];
  if (pipe(canal) != 0) std::abort();
  pid_t filho = fork();
  if (filho == 0) {
    close(canal[0]);
    const long antes = rss_kb();
    const double segundos = corpo();
    Medida m{segundos, pico_kb() - antes};
    if (write(canal[1], &m, sizeof m) != sizeof m) std::_Exit(3);
    std::_Exit(0);
  }
  close(canal[1]);
  Medida m{};
  if (read(canal[0], &m, sizeof m) != sizeof m) {
    std::fprintf(stderr, "a medida falhou\n");
    std::exit(1);
  }
  close(canal[0]);
  int st = 0;
  waitpid(filho, &st, 0);
  return m;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) arquivos = std::atoi(argv[1]);
  if (argc > 2) megas = size_t(std::atoi(argv[2]));
  if (argc > 3) repeticoes = std::max(1, std::atoi(argv[3]));

  // The server process: started before any thread exists here, so later forks copy a single thread.
  int canal[2];
  if (pipe(canal) != 0) return 1;
  pid_t servidor = fork();
  if (servidor == 0) {
    close(canal[0]);
    testes::ServidorHttp s;
    auto corpo = std::make_shared<std::string>(megas << 20, 'x');
    for (int i = 0; i < arquivos; ++i) {
      testes::ServidorHttp::Resposta r;
      r.corpo_compartilhado = corpo;
      s.servir("/f/" + std::to_string(i), r);
    }
    uint16_t porta = s.porta();
    if (write(canal[1], &porta, sizeof porta) != sizeof porta) std::_Exit(1);
    pause();
    std::_Exit(0);
  }
  close(canal[1]);
  uint16_t porta = 0;
  if (read(canal[0], &porta, sizeof porta) != sizeof porta) return 1;

  testes::PastaTemporaria base;
  std::vector<double> t_curl, t_midia;
  long m_curl = 0, m_midia = 0;
  for (int r = 0; r < repeticoes; ++r) {
    const fs::path pasta = base.caminho() / "curl";
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    auto a = medir([&] {
      curl_global_init(CURL_GLOBAL_DEFAULT);
      double t = cronometrar([&] { com_curl(porta, pasta); });
      conferir(pasta);
      return t;
    });
    t_curl.push_back(a.segundos);
    m_curl = std::max(m_curl, a.crescimento_kb);

    auto b = medir([&] {
      testes::AppDeTeste app;
      Estado estado;
      *estado.conta.travar() = "bench";
      curl_global_init(CURL_GLOBAL_DEFAULT);
      Tarefas::compartilhadas();  // the pool's threads start before the clock
      double t = cronometrar([&] { com_midia_baixar(porta, app, estado); });
      conferir(app.dados() / "midia" / "chat-bench");
      return t;
    });
    t_midia.push_back(b.segundos);
    m_midia = std::max(m_midia, b.crescimento_kb);
  }
  kill(servidor, SIGTERM);
  waitpid(servidor, nullptr, 0);

  const double c = mediana(t_curl), m = mediana(t_midia);
  std::printf("%d arquivos de %zu MB, %d repetições (mediana)\n", arquivos, megas, repeticoes);
  std::printf("libcurl, 3 em paralelo: %.3f s, pico de memória +%.1f MB\n", c, m_curl / 1024.0);
  std::printf("midia_baixar:           %.3f s, pico de memória +%.1f MB\n", m, m_midia / 1024.0);
  std::printf("razão de tempo: %.2f (meta <= 1.3); crescimento de memória: %.1f MB (meta <= 32)\n", m / c,
              m_midia / 1024.0);
  return 0;
}
