// A FIFO named like one of the program's own files is refused like an unreadable file, without waiting.
#include <gtest/gtest.h>

#include "apoio/despacho.h"
#include "apoio/fifo.h"
#include "apoio/teste_com_app.h"

namespace quorla::testes {
namespace {

class ArquivosEspeciais : public TesteComApp {};

TEST_F(ArquivosEspeciais, PreferenciasEAparelhoNumFifo) {
  criar_fifo(nos_dados("preferencias.json"));
  criar_fifo(nos_dados("aparelho.txt"));
  const std::vector<std::filesystem::path> fifos = {nos_dados("preferencias.json"), nos_dados("aparelho.txt")};

  auto prefs = sem_travar(fifos, [&] { return chamar(ctx, "preferencias", "{}"); });
  ASSERT_TRUE(prefs.ok) << prefs.texto;
  EXPECT_EQ(prefs.json(), Json::parse(R"({"abrirEscondido":true,"fecharEsconde":true,"iconeBandeja":true})"));

  // Unreadable, so a new id is made; it cannot be kept in a FIFO, so none is answered.
  auto aparelho = sem_travar(fifos, [&] { return chamar(ctx, "aparelho", "{}"); });
  EXPECT_FALSE(aparelho.ok) << aparelho.texto;
}

}  // namespace
}  // namespace quorla::testes
