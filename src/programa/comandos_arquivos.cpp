// The file commands: open an attachment with the system, save it to Downloads or where the user chose,
// and reveal a file in the file manager. A local copy is preferred to the URL.
#include <atomic>
#include <system_error>

#include <unistd.h>

#include "base/arquivo_inteiro.h"
#include "base/arquivo_que_executa.h"
#include "base/baixar_bytes.h"
#include "base/disco.h"
#include "base/modos_privados.h"
#include "base/nome_seguro.h"
#include "porta/pasta_de_dados.h"
#include "base/utf8.h"
#include "midia/comandos.h"

namespace quorla::comandos {
namespace {

namespace fs = std::filesystem;

constexpr const char* texto_nao_esta_aqui = "O arquivo não está neste computador";
constexpr const char* prefixo_gravar = "Não deu para gravar o arquivo: ";

// A path text holding NUL would be cut short by the system and name another file.
bool caminho_utilizavel(const std::string& c) { return c.find('\0') == std::string::npos; }

bool local_existente(const std::optional<std::string>& local) {
  return local && caminho_utilizavel(*local) && disco::existe(*local);
}

Feito invalido() { return falha(std::error_code(EINVAL, std::generic_category()).message()); }

// A sibling of `alvo` that no other writer uses. Its name starts with a dot, which no safe name does.
fs::path temporario_ao_lado(const fs::path& alvo) {
  static std::atomic<unsigned long> contador{0};
  return alvo.parent_path() /
         (".gravando-" + std::to_string(::getpid()) + "-" + std::to_string(contador.fetch_add(1)));
}

// Writes through a temporary sibling and a rename, so a copy cut short is never taken for a whole one.
template <class Escrever>
Feito gravar_por_inteiro(const fs::path& alvo, Escrever escrever) {
  const fs::path temp = temporario_ao_lado(alvo);
  auto r = escrever(temp);
  std::error_code ec;
  if (r.ok()) fs::rename(temp, alvo, ec);
  if (!r.ok() || ec) {
    std::error_code ignorado;
    fs::remove(temp, ignorado);
    if (!r.ok()) return r;
    return falha(ec.message());
  }
  return feito();
}

// What a sender's file may keep of its modes: read and write, never execute. A copy in the data folder is the
// user's alone; a file handed to the user elsewhere follows the umask the user started the program with.
Feito sem_execucao(const fs::path& caminho, fs::perms modo) {
  std::error_code ec;
  fs::permissions(caminho, modo, fs::perm_options::replace, ec);
  if (ec) return falha(ec.message());
  return feito();
}
fs::perms modo_do_usuario() { return fs::perms(0666 & ~modos_privados::mascara_do_usuario()); }
constexpr fs::perms modo_privado = fs::perms(0600);

// A local copy or the download, through a temporary sibling, with the given mode.
Feito copiar_ou_baixar(const fs::path& alvo, const std::optional<std::string>& local, const std::string* url,
                       fs::perms modo) {
  return gravar_por_inteiro(alvo, [&](const fs::path& t) -> Feito {
    // copy_file keeps the source's modes, an execute bit included.
    QUORLA_TENTAR(url ? baixar_para(*url, t) : disco::copiar(*local, t));
    return sem_execucao(t, modo);
  });
}

// Takes the first free name of "name", "base (n).ext" for n = 2..9999, by creating it exclusively, so two
// saves of one name never share a file; with all taken, the name itself is replaced.
Resultado<std::pair<fs::path, Descritor>> tomar_nome_livre(const fs::path& pasta, const std::string& nome) {
  auto tentar = [](const fs::path& p) -> Resultado<std::optional<std::pair<fs::path, Descritor>>> {
    auto fd = criar_se_livre(p);
    if (!fd) return fd.falha();
    if (!*fd) return std::optional<std::pair<fs::path, Descritor>>();
    return std::optional<std::pair<fs::path, Descritor>>(std::in_place, p, std::move(**fd));
  };
  const fs::path direto = pasta / nome;
  auto livre = tentar(direto);
  if (!livre) return livre.falha();
  if (*livre) return std::move(**livre);
  std::string base = nome, extensao;
  const auto ponto = nome.rfind('.');
  if (ponto != std::string::npos && ponto != 0) {
    base = nome.substr(0, ponto);
    extensao = "." + nome.substr(ponto + 1);
  }
  for (int n = 2; n <= 9999; ++n) {
    livre = tentar(pasta / (base + " (" + std::to_string(n) + ")" + extensao));
    if (!livre) return livre.falha();
    if (*livre) return std::move(**livre);
  }
  auto fd = abrir_para_gravar(direto);
  if (!fd) return fd.falha();
  return std::pair<fs::path, Descritor>(direto, std::move(*fd));
}

}  // namespace

Saida abrir_arquivo(Aplicativo& app, const std::optional<std::string>& url, const std::optional<std::string>& local,
                    const std::string& nome, const std::string& id) {
  auto dados = pasta_de_dados(app);
  if (!dados) return dados.falha();
  const fs::path pasta = *dados / "arquivos" / nome_seguro(id);
  std::error_code ec;
  fs::create_directories(pasta, ec);
  if (ec) return falha(ec.message());
  const fs::path alvo = pasta / nome_seguro(nome);

  if (!disco::existe(alvo)) {
    if (local_existente(local)) {
      QUORLA_TENTAR(copiar_ou_baixar(alvo, local, nullptr, modo_privado));
    } else if (!url) {
      return falha(texto_nao_esta_aqui);
    } else {
      QUORLA_TENTAR(copiar_ou_baixar(alvo, std::nullopt, &*url, modo_privado));
    }
  }
  // A file that would run or install something is not handed to the desktop: the page is told where the copy
  // is, to offer it in the file manager instead.
  if (arquivo_que_executa(alvo)) return Resposta(Json(utf8::substituido(alvo.native())));
  auto aberto = app.abrir_com_o_sistema(alvo);
  if (!aberto) return aberto.falha();
  return Resposta::nulo();
}

Saida salvar_em_downloads(Aplicativo& app, const std::string& url, const std::string& nome) {
  const fs::path pasta = app.pasta_de_downloads();
  // Downloaded into a hidden sibling first (streamed, never whole in memory), so that a failed download takes
  // no name; then the free name is taken and the download renamed over it.
  const fs::path temp = temporario_ao_lado(pasta / "x");
  auto apagar_temp = [&] {
    std::error_code ignorado;
    fs::remove(temp, ignorado);
  };
  if (auto baixado = baixar_para(url, temp); !baixado) {
    apagar_temp();
    return baixado.falha();
  }
  auto livre = tomar_nome_livre(pasta, nome_seguro(nome));
  Feito escrito = livre ? livre->second.fechar() : Feito(livre.falha());
  if (escrito) escrito = sem_execucao(temp, modo_do_usuario());
  if (escrito) escrito = renomear_por_cima(temp, livre->first);
  if (!escrito) {
    apagar_temp();
    return falha(prefixo_gravar + escrito.erro());
  }
  return Resposta(Json(utf8::substituido(livre->first.native())));
}

Saida salvar_arquivo(const std::optional<std::string>& url, const std::optional<std::string>& local,
                     const std::string& caminho) {
  Feito escrito = feito();
  if (!caminho_utilizavel(caminho)) {
    escrito = invalido();
  } else if (local_existente(local)) {
    escrito = copiar_ou_baixar(caminho, local, nullptr, modo_do_usuario());
  } else if (!url) {
    return falha(texto_nao_esta_aqui);
  } else {
    // A failed download answers its own text (a failed write of it already carries the prefix).
    Feito baixado = feito();
    escrito = gravar_por_inteiro(caminho, [&](const fs::path& t) -> Feito {
      baixado = baixar_para(*url, t);
      if (!baixado) return baixado;
      return sem_execucao(t, modo_do_usuario());
    });
    if (!baixado) return baixado.falha();
  }
  if (!escrito) return falha(prefixo_gravar + escrito.erro());
  return Resposta::nulo();
}

Saida mostrar_na_pasta(Aplicativo& app, const std::string& caminho) {
  if (!caminho_utilizavel(caminho)) return invalido().falha();
  std::error_code ec;
  const fs::path canonico = fs::canonical(caminho, ec);
  if (ec) return falha(ec.message());
  auto r = app.mostrar_na_pasta(canonico);
  if (!r) return r.falha();
  return Resposta::nulo();
}

}  // namespace quorla::comandos
