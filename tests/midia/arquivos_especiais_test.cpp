// FIFOs in the media folder, and a picked FIFO: refused like unreadable files, without waiting on them.
#include <gtest/gtest.h>

#include "apoio/conta_de_midia.h"
#include "apoio/fifo.h"
#include "apoio/servidor_http.h"

namespace quorla::testes {
namespace {

// Puts FIFOs where the media commands expect ordinary files and checks that each command still
// returns its normal answer for a file it cannot use. The fixture supplies the account, the
// context and the media folder. One list of paths serves both to create the FIFOs and as the
// argument of sem_travar around each call.
class MidiaEspecial : public ::testing::Test, public ContaDeMidia {};

TEST_F(MidiaEspecial, FifosNaPastaDeMidia) {
  ServidorHttp servidor;
  servidor.servir("/f", ServidorHttp::Resposta::texto(200, "bytes"));
  // In order: the registry, the file to be uploaded for "cd", the partial download of "ef", and
  // the origin that midia_preparar is told to copy.
  const std::vector<fs::path> fifos = {pasta() / "provisorios.json", pasta() / "cd.png", pasta() / "ef.parcial",
                                       app.raiz() / "escolhido"};
  for (const auto& f : fifos) criar_fifo(f);

  // The registry cannot be read or written: the intake still succeeds.
  CorpoBruto corpo;
  corpo.bytes = {'x'};
  corpo.cabecalhos = {{"x-id", "ab"}, {"x-mime", "image/png"}};
  auto r = sem_travar(fifos, [&] { return chamar_bruto(ctx, "midia_receber", corpo); });
  // The answer is the number of bytes stored, here the single 'x'.
  EXPECT_EQ(r.texto, "1");
  EXPECT_EQ(sem_travar(fifos, [&] { return chamar(ctx, "midia_faxina", "{}"); }).texto, "Banco local ainda não foi aberto");

  r = sem_travar(fifos, [&] {
    return chamar(ctx, "midia_subir",
                  Json{{"id", "cd"}, {"mime", "image/png"}, {"miniatura", false}, {"url", servidor.url("/up")},
                       {"metodo", "PUT"}, {"cabecalhos", Json::object()}}.dump());
  });
  EXPECT_EQ(r.texto, "O arquivo não está mais neste computador.");

  r = sem_travar(fifos, [&] {
    return chamar(ctx, "midia_baixar",
                  Json{{"pedidos", {{{"id", "ef"}, {"url", servidor.url("/f")}, {"mimeType", "image/png"}}}}}.dump());
  });
  // A file that fails to download becomes null in the answer.
  EXPECT_EQ(r.json()["ef"]["arquivo"], nullptr) << r.texto;

  r = sem_travar(fifos, [&] {
    return chamar(ctx, "midia_preparar",
                  Json{{"origem", (app.raiz() / "escolhido").string()}, {"id", "aa"}, {"mime", "image/png"}, {"limite", 100}}
                      .dump());
  });
  EXPECT_EQ(r.texto, "Não deu para ler o arquivo escolhido.");
}

}  // namespace
}  // namespace quorla::testes
