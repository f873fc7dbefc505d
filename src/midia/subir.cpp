// midia_subir: sends one cached file to a pre-signed upload address with exactly the method, headers and
// body given (a pre-signed request fails its signature when anything is added). The page's outbox tells a
// failure that no retry can mend (the file gone, a 4xx of the upload address) by these texts: keep them in step
// with web/src/saida/erros.ts.
#include "base/arquivo_inteiro.h"
#include "base/http.h"
#include "midia/comandos.h"
#include "midia/pasta.h"

namespace quorla::comandos {
namespace {

constexpr const char* texto_sem_conexao = "Sem conexão para enviar o arquivo.";

// RFC 9110 token characters.
bool caractere_de_token(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool token(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!caractere_de_token(c)) return false;
  return true;
}

// Field values: no control characters but tab (CR, LF and NUL would split or cut the request).
bool valor_valido(const std::string& v) {
  for (unsigned char c : v)
    if ((c < 32 && c != '\t') || c == 127) return false;
  return true;
}

bool iguais_sem_caixa(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Marks an answer whose body we chose not to read.
constexpr const char* corpo_ignorado = "corpo ignorado";

}  // namespace

Saida midia_subir(Aplicativo& app, Estado& estado, const std::string& id, const std::string& mime, bool miniatura,
                  const std::string& url, const std::string& metodo,
                  const std::map<std::string, std::string>& cabecalhos) {
  auto pasta = midia::pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  auto arquivo = midia::caminho_da_midia(*pasta, id, mime, miniatura);
  if (!arquivo) return falha("Arquivo inválido");
  auto bytes = ler_arquivo_inteiro(*arquivo);
  if (!bytes) return falha("O arquivo não está mais neste computador.");

  http::Pedido pedido;
  pedido.metodo = token(metodo) ? metodo : "PUT";
  pedido.url = url;
  bool deu_accept = false;
  for (const auto& [nome, valor] : cabecalhos) {
    if (!token(nome) || !valor_valido(valor)) return falha(texto_sem_conexao);
    deu_accept |= iguais_sem_caixa(nome, "accept");
    pedido.cabecalhos.push_back({nome, valor});
  }
  // The HTTP client sends "Accept: */*" of its own accord: remove it.
  if (!deu_accept) pedido.cabecalhos.push_back({"Accept", "", true});
  pedido.corpo = http::corpo_de_texto(std::move(*bytes));

  http::Receptor receptor;
  receptor.ao_comecar = [](const http::Resposta&, std::optional<uint64_t>) -> Feito { return falha(corpo_ignorado); };
  auto r = http::executar(pedido, receptor);
  if (r.ok()) return Resposta::nulo();
  const auto& f = r.falha();
  if (f.tipo == http::TipoDeFalha::destino && f.texto == corpo_ignorado) return Resposta::nulo();
  if (f.tipo == http::TipoDeFalha::status) return falha("O envio do arquivo falhou (" + std::to_string(f.status) + ").");
  return falha(texto_sem_conexao);
}

}  // namespace quorla::comandos
