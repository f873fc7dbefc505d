/*
 * Turns the open account and a media id into paths inside that account's folder, and deletes files
 * by id. pasta_da_midia comes first, since the other path functions take the folder it returns.
 * Both caminho_da_midia and apagar_arquivos_do_id run id_de_midia_valido before an id becomes part
 * of a file name, so no slash or dot can enter through it. Nothing here keeps state between calls.
 */
#include "midia/pasta.h"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "banco/conta.h"
#include "base/disco.h"
#include "porta/pasta_de_dados.h"
#include "base/utf8.h"

namespace quorla::midia {
namespace {

// Keys must be lower-case, because extensao_da_mime lower-cases only its argument. Several types
// share an extension, so an extension does not lead back to one type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> tabela_mime = {{
    {"image/jpeg", "jpg"},
    {"image/jpg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
    {"video/mp4", "mp4"},
    {"video/webm", "webm"},
    {"video/quicktime", "mov"},
    {"audio/mp4", "m4a"},
    {"audio/m4a", "m4a"},
    {"audio/x-m4a", "m4a"},
    {"audio/aac", "m4a"},
    {"audio/mpeg", "mp3"},
    {"audio/mp3", "mp3"},
    {"audio/ogg", "ogg"},
    {"audio/opus", "ogg"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/webm", "webm"},
    {"text/plain", "txt"},
    {"application/pdf", "pdf"},
    {"application/zip", "zip"},
    {"application/msword", "doc"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
}};

}  // namespace

Resultado<fs::path> pasta_da_midia(plataforma::Aplicativo& app, Estado& estado) {
  auto conta = estado.conta_aberta();
  if (!conta) return falha("Nenhuma conta aberta");
  auto dados = pasta_de_dados(app);
  if (!dados) return dados.falha();
  auto banco = banco::arquivo_do_banco(*conta);
  if (!banco) return banco.falha();
  return *dados / "midia" / banco::sem_extensao_db(*banco);
}

bool id_de_midia_valido(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id) {
    bool ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

std::string_view extensao_da_mime(std::string_view mime) {
  std::string baixa(mime);
  for (char& c : baixa)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // "IMAGE/PNG" is lower-cased and gives "png", while "image/png; x=1" equals no entry and gives
  // "bin". The returned view points into the table's literals, not into the local copy.
  for (const auto& [tipo, ext] : tabela_mime)
    if (tipo == baixa) return ext;
  return "bin";
}

std::optional<fs::path> caminho_da_midia(const fs::path& pasta, std::string_view id, std::string_view mime,
                                         bool miniatura) {
  if (!id_de_midia_valido(id)) return std::nullopt;
  std::string nome(id);
  if (miniatura) {
    nome += ".mini.jpg";
  } else {
    nome += '.';
    nome += extensao_da_mime(mime);
  }
  return pasta / nome;
}

fs::path caminho_parcial(const fs::path& alvo) {
  fs::path p = alvo;
  // "ab12.jpg" gives "ab12.parcial" and "ab12.mini.jpg" gives "ab12.mini.parcial", so main file
  // and thumbnail do not collide. Two main files of one id with different extensions do share a
  // name.
  p.replace_extension("parcial");
  return p;
}

std::optional<std::string> caminho_existente(const fs::path& caminho) {
  if (!disco::existe(caminho)) return std::nullopt;
  return utf8::substituido(caminho.native());
}

uint64_t agora_em_segundos() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s < 0 ? 0 : static_cast<uint64_t>(s);
}

Resultado<uint64_t> apagar_arquivos_do_id(const fs::path& pasta, std::string_view id) {
  if (!id_de_midia_valido(id)) return falha(texto_fora_da_pasta);
  // The dot ends the id: "ab1." matches "ab1.jpg", "ab1.mini.jpg" and "ab1.parcial", but not
  // "ab12.jpg".
  const std::string prefixo = std::string(id) + ".";
  uint64_t removidos = 0;
  std::error_code ec;
  fs::directory_iterator it(pasta, ec);
  // A folder that is absent or cannot be opened counts as nothing removed, not as a failure.
  if (ec) return removidos;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A read error midway ends the scan, and the files removed so far are still counted.
    if (ec) break;
    const fs::path& p = it->path();
    if (utf8::substituido(p.filename().native()).rfind(prefixo, 0) != 0) continue;
    struct stat st {};
    // stat follows links, so a link to a regular file passes and the remove below takes the link,
    // not its target. Folders are skipped.
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::error_code er;
    if (fs::remove(p, er) && !er) ++removidos;
  }
  return removidos;
}

}  // namespace quorla::midia
