// The file commands: open an attachment with the system, save it to Downloads or where the user chose,
// and reveal a file in the file manager. A local copy is preferred to the URL.
#include <atomic>
#include <system_error>

#include <unistd.h>

#include "lib/arquivo_inteiro.h"
#include "lib/baixar_bytes.h"
#include "lib/disco.h"
#include "lib/nome_seguro.h"
#include "lib/pasta_de_dados.h"
#include "lib/utf8.h"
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

Feito escrever_texto(const fs::path& caminho, const std::string& bytes) {
  return gravar_arquivo_inteiro(caminho, bytes);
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
      QUORLA_TENTAR(gravar_por_inteiro(alvo, [&](const fs::path& t) { return disco::copiar(*local, t); }));
    } else if (!url) {
      return falha(texto_nao_esta_aqui);
    } else {
      auto bytes = baixar_bytes(*url);
      if (!bytes) return bytes.falha();
      QUORLA_TENTAR(gravar_por_inteiro(alvo, [&](const fs::path& t) { return escrever_texto(t, *bytes); }));
    }
  }
  auto aberto = app.abrir_com_o_sistema(alvo);
  if (!aberto) return aberto.falha();
  return Resposta::nulo();
}

Saida salvar_em_downloads(Aplicativo& app, const std::string& url, const std::string& nome) {
  const fs::path pasta = app.pasta_de_downloads();
  auto bytes = baixar_bytes(url);
  if (!bytes) return bytes.falha();
  auto livre = tomar_nome_livre(pasta, nome_seguro(nome));
  if (!livre) return falha(prefixo_gravar + livre.erro());
  auto& [caminho, arquivo] = *livre;
  Feito escrito = gravar_tudo(arquivo, *bytes);
  if (escrito) escrito = arquivo.fechar();
  if (!escrito) return falha(prefixo_gravar + escrito.erro());
  return Resposta(Json(utf8::substituido(caminho.native())));
}

Saida salvar_arquivo(const std::optional<std::string>& url, const std::optional<std::string>& local,
                     const std::string& caminho) {
  Feito escrito = feito();
  if (!caminho_utilizavel(caminho)) {
    escrito = invalido();
  } else if (local_existente(local)) {
    escrito = disco::copiar(*local, caminho);
  } else if (!url) {
    return falha(texto_nao_esta_aqui);
  } else {
    auto bytes = baixar_bytes(*url);
    if (!bytes) return bytes.falha();
    escrito = escrever_texto(caminho, *bytes);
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
