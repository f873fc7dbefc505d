// Intake of attachments for sending: bytes handed over by the page (midia_receber) and a file the user
// picked (midia_preparar). Both register the id as provisional before anything is written.
#include <sys/stat.h>

#include "base/arquivo_inteiro.h"
#include "midia/comandos.h"
#include "midia/escrita.h"
#include "midia/pasta.h"

namespace quorla::comandos {
namespace {

constexpr const char* texto_invalido = "Arquivo inválido";
constexpr const char* texto_escolhido_ilegivel = "Não deu para ler o arquivo escolhido.";

// A header value of tab and visible ASCII only.
bool texto_simples(const std::string& v) {
  for (unsigned char c : v)
    if (c != '\t' && (c < 32 || c > 126)) return false;
  return true;
}

}  // namespace

Saida midia_receber(Aplicativo& app, Estado& estado, const Argumentos& argumentos) {
  const auto* corpo = std::get_if<CorpoBruto>(&argumentos);
  if (corpo == nullptr) return falha("Arquivo vazio");

  const std::string* id = corpo->cabecalho("x-id");
  if (id == nullptr || !texto_simples(*id)) return falha(texto_invalido);
  const std::string* x_mime = corpo->cabecalho("x-mime");
  const std::string mime = x_mime != nullptr && texto_simples(*x_mime) ? *x_mime : std::string();
  const std::string* x_mini = corpo->cabecalho("x-miniatura");
  const bool miniatura = x_mini != nullptr && *x_mini == "1";

  auto escrita = midia::Escrita::da_conta_aberta(app, estado);
  if (!escrita) return escrita.falha();
  QUORLA_TENTAR(escrita->criar_pasta());
  auto alvo = midia::caminho_da_midia(escrita->pasta(), *id, mime, miniatura);
  if (!alvo) return falha(texto_invalido);

  QUORLA_TENTAR(escrita->registrar_provisorio(*id));
  auto arquivo = escrita->criar_arquivo(*alvo);
  if (!arquivo && arquivo.erro() == midia::texto_sem_conta) return arquivo.falha();
  Feito escrito = arquivo ? gravar_tudo(*arquivo, std::string_view(reinterpret_cast<const char*>(corpo->bytes.data()),
                                                                   corpo->bytes.size()))
                          : arquivo.falha();
  if (escrito) escrito = arquivo->fechar();
  if (!escrito) return falha("Não deu para gravar o arquivo: " + escrito.erro());
  return Resposta(Json(static_cast<uint64_t>(corpo->bytes.size())));
}

Saida midia_preparar(Aplicativo& app, Estado& estado, const std::string& origem, const std::string& id,
                     const std::string& mime, uint64_t limite) {
  auto escrita = midia::Escrita::da_conta_aberta(app, estado);
  if (!escrita) return escrita.falha();
  QUORLA_TENTAR(escrita->criar_pasta());
  auto alvo = midia::caminho_da_midia(escrita->pasta(), id, mime, false);
  if (!alvo) return falha(texto_invalido);

  QUORLA_TENTAR(escrita->registrar_provisorio(id));
  struct stat st {};
  // A NUL would cut the path short and name another file. Only a file the user chose is read: the copy is
  // served to the page, which would otherwise read any file of the user through it.
  if (origem.find('\0') != std::string::npos || !app.escolhido_pelo_usuario(origem) ||
      ::stat(origem.c_str(), &st) != 0) {
    return falha(texto_escolhido_ilegivel);
  }
  const auto tamanho = static_cast<uint64_t>(st.st_size);
  if (tamanho > limite) return falha("GRANDE");
  // Only a regular file is copied; a FIFO or device is refused without waiting on it.
  auto de = abrir_para_ler(origem);
  if (!de) return falha(texto_escolhido_ilegivel);
  auto para = escrita->criar_arquivo(*alvo);
  if (!para && para.erro() == midia::texto_sem_conta) return para.falha();
  if (!para || !copiar_conteudo(*de, *para) || !para->fechar()) return falha(texto_escolhido_ilegivel);
  return Resposta(Json(tamanho));
}

}  // namespace quorla::comandos
