// Self-update: the manifest, version order and the minisign signature check, with keys made here.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "plataforma/linux/atualizador.h"

namespace quorla::plataforma::atualizacao {
namespace {

std::string b64(const std::string& s) {
  std::string out(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A minisign key pair and signer, as the maker's release tooling produces them.
struct Chave {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  std::string id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  Chave() {
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    crypto_sign_keypair(pk, sk);
  }
  // The configured setting: base64 of the public-key text.
  std::string publica() const {
    std::string texto = "untrusted comment: minisign public key 0807060504030201\n" +
                        b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk)) + "\n";
    return b64(texto);
  }
  std::string assinar(const std::string& dados, const std::string& comentario = "timestamp:1 file:quorla") const {
    unsigned char h[crypto_generichash_BYTES_MAX];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), nullptr, 0);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, h, sizeof h, sk);
    std::string s(reinterpret_cast<char*>(sig), sizeof sig);
    std::string confiavel = s + comentario;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(confiavel.data()), confiavel.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" + b64("ED" + id + s) + "\ntrusted comment: " +
           comentario + "\n" + b64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
  }
};

TEST(Atualizacao, OrdemDasVersoes) {
  EXPECT_TRUE(mais_nova("0.3.1", "0.3.0"));
  EXPECT_TRUE(mais_nova("0.10.0", "0.9.9"));
  EXPECT_TRUE(mais_nova("v1.0", "0.3.0"));
  EXPECT_FALSE(mais_nova("0.3.0", "0.3.0"));
  EXPECT_FALSE(mais_nova("0.2.9", "0.3.0"));
  EXPECT_FALSE(mais_nova("0.3", "0.3.0"));
}

TEST(Atualizacao, Manifesto) {
  Chave k;
  std::string sig = b64(k.assinar("binario"));
  std::string m = R"({"version":"0.4.0","notes":"Novidades","pub_date":"2026-12-01T00:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://exemplo/quorla","signature":")" + sig + R"("}}})";
  auto v = ler_manifesto(m, "0.3.0");
  ASSERT_TRUE(v.ok()) << v.erro();
  ASSERT_TRUE(v->has_value());
  EXPECT_EQ((*v)->versao, "0.4.0");
  EXPECT_EQ((*v)->notas, "Novidades");
  EXPECT_EQ((*v)->url, "https://exemplo/quorla");
  EXPECT_TRUE(verificar_assinatura("binario", (*v)->assinatura, k.publica()).ok());
  // Not newer: nothing to do.
  auto igual = ler_manifesto(m, "0.4.0");
  ASSERT_TRUE(igual.ok());
  EXPECT_FALSE(igual->has_value());
  // Newer but nothing for this platform, or not JSON.
  EXPECT_FALSE(ler_manifesto(R"({"version":"9.0.0","platforms":{"darwin-x86_64":{}}})", "0.3.0").ok());
  EXPECT_FALSE(ler_manifesto("não é json", "0.3.0").ok());
}

TEST(Atualizacao, SoInstalaOQueAChaveAssinou) {
  Chave k, outra;
  const std::string dados = "o executável novo";
  EXPECT_TRUE(verificar_assinatura(dados, k.assinar(dados), k.publica()).ok());
  // Other bytes, another key, a changed trusted comment, garbage: refused.
  EXPECT_FALSE(verificar_assinatura(dados + "!", k.assinar(dados), k.publica()).ok());
  EXPECT_FALSE(verificar_assinatura(dados, outra.assinar(dados), k.publica()).ok());
  std::string adulterada = k.assinar(dados);
  adulterada.replace(adulterada.find("file:quorla"), 11, "file:outro!");
  EXPECT_FALSE(verificar_assinatura(dados, adulterada, k.publica()).ok());
  EXPECT_FALSE(verificar_assinatura(dados, "lixo", k.publica()).ok());
  EXPECT_FALSE(verificar_assinatura(dados, k.assinar(dados), "lixo").ok());
}

}  // namespace
}  // namespace quorla::plataforma::atualizacao
