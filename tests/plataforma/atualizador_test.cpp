// Self-update: the manifest, version order, the minisign signature check and its signed version, the bundle,
// and installing from a real HTTP server into an install folder of the test's own, with keys made here.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/servidor_http.h"
#include "base/arquivo_inteiro.h"
#include "plataforma/linux/atualizador.h"
#include "plataforma/linux/pacote_de_atualizacao.h"

namespace quorla::plataforma::atualizacao {
namespace {

// Builds keys, signatures and tar bundles in memory, then feeds them to the updater's parsing,
// checking and installing steps. Chave signs, tar packs, and Instalado joins them with a temporary
// install folder and a local HTTP server, so that the last two tests run the whole path from offer
// to replaced files. The other tests take one step each: version order, manifest, signature,
// signed version, bundle contents. Each test makes its own keys, so no key material is shared
// between them.
std::string b64(const std::string& s) {
  // The encoded length counts the closing NUL that sodium writes: 3 input bytes ask for 5
  // characters, of which 4 are text. The resize below drops that last one, or the NUL would end up
  // inside the joined texts.
  std::string out(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A minisign key pair and signer, as the maker's release tooling produces them.
struct Chave {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // Every Chave has this same id, while its key pair is fresh. A signature from another Chave
  // therefore carries a matching id and has to be refused by the cryptographic check itself.
  std::string id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  Chave() {
    // sodium_init returns 1 when the library is already initialised, so several Chave objects can
    // be made in one process; just a negative value is a failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    crypto_sign_keypair(pk, sk);
  }
  // The configured setting: base64 of the public-key text.
  std::string publica() const {
    // The hexadecimal number in the comment is the id read as a little-endian integer, so its
    // bytes appear in reverse. The encoded line holds 2 + 8 + 32 = 42 bytes, which give 56
    // characters.
    std::string texto = "untrusted comment: minisign public key 0807060504030201\n" +
                        b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk)) + "\n";
    // Base64 is applied a second time, now over the whole two-line text: 56 + 56 + 1 = 113 bytes
    // become 152 characters on a single line.
    return b64(texto);
  }
  // Makes two signatures with the same key: one over the hash of the data, one over that signature
  // followed by the trusted comment. The comment, and with it the version, is thus bound to this
  // one signature and can't be moved to another bundle.
  std::string assinar(const std::string& dados, const std::string& comentario = "timestamp:1 file:quorla version:0.4.0") const {
    unsigned char h[crypto_generichash_BYTES_MAX];
    // The first signature covers this 64-byte unkeyed BLAKE2b hash and not the data; the "ED" tag
    // written below tells a verifier to hash first. The public key keeps the tag "Ed".
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), nullptr, 0);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, h, sizeof h, sk);
    std::string s(reinterpret_cast<char*>(sig), sizeof sig);
    // The raw 64 signature bytes are joined with the comment text, without its "trusted comment: "
    // prefix and without a line break. A verifier must rebuild exactly these bytes.
    std::string confiavel = s + comentario;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(confiavel.data()), confiavel.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" + b64("ED" + id + s) + "\ntrusted comment: " +
           comentario + "\n" + b64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
  }
};

// Parts compare as numbers: as text, "0.10.0" would sort before "0.9.9". A leading "v" is
// accepted, and an equal version is not newer, which keeps the running version from being offered
// again.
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
  // A signature is several lines of text, and a JSON string can't hold raw line breaks, so the
  // manifest carries it in base64.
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
  // Three outcomes are kept apart: an error, success with an empty optional when there is nothing
  // newer, and success with a Versao. A caller has to test ok() before has_value().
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
  // Both strings are 11 characters long, so the layout stays intact and just the signed comment
  // differs. The signature over the data still matches here; the second one, over the comment, has
  // to cause the refusal.
  adulterada.replace(adulterada.find("file:quorla"), 11, "file:outro!");
  EXPECT_FALSE(verificar_assinatura(dados, adulterada, k.publica()).ok());
  // Text that can't be parsed, as signature or as key, comes back as an ordinary error.
  EXPECT_FALSE(verificar_assinatura(dados, "lixo", k.publica()).ok());
  EXPECT_FALSE(verificar_assinatura(dados, k.assinar(dados), "lixo").ok());
}

// The version the signature covers is the one that counts; the manifest's must match it, and it must be newer.
TEST(Atualizacao, VersaoAssinada) {
  Chave k, outra;
  struct Caso {
    const char* nome;
    // anunciada is what the manifest claims; comentario is the trusted comment that the key signs.
    std::string anunciada, comentario;
    bool aceita;
  };
  const std::vector<Caso> casos = {
      {"newer, as announced", "0.4.0", "timestamp:1 file:quorla version:0.4.0", true},
      {"the field anywhere among the others", "1.0.0", "version:1.0.0\tfile:quorla", true},
      {"an older bundle announced as newer", "9.0.0", "timestamp:1 file:quorla version:0.2.0", false},
      {"the running version again", "0.3.0", "timestamp:1 version:0.3.0", false},
      {"newer than running but not the announced one", "9.0.0", "timestamp:1 version:0.4.0", false},
      {"no version signed", "0.4.0", "timestamp:1 file:quorla", false},
      {"an empty version", "0.4.0", "timestamp:1 version:", false},
  };
  // Every case runs against version 0.3.0. With 9.0.0 announced and 0.4.0 signed, the signed
  // version is newer than the running one, yet the offer is refused because the two don't agree.
  for (const auto& c : casos) {
    Versao v{c.anunciada, {}, {}, "", k.assinar("binario", c.comentario)};
    EXPECT_EQ(conferir_versao(v, k.publica(), "0.3.0").ok(), c.aceita) << c.nome;
  }
  // The version is only believed under the key's signature.
  Versao de_outra{"0.4.0", {}, {}, "", outra.assinar("binario")};
  EXPECT_FALSE(conferir_versao(de_outra, k.publica(), "0.3.0").ok());
  std::string adulterada = k.assinar("binario", "timestamp:1 version:0.2.0");
  // The replacement has the same 13 characters' length, so nothing but the version number changes
  // under the old signature.
  adulterada.replace(adulterada.find("version:0.2.0"), 13, "version:9.0.0");
  EXPECT_FALSE(versao_assinada(adulterada, k.publica()).ok());
  // Reading the signed version doesn't judge it: 0.2.0 is returned although it is older than
  // 0.3.0. Order is conferir_versao's concern.
  auto lida = versao_assinada(k.assinar("binario", "timestamp:1 version:0.2.0"), k.publica());
  ASSERT_TRUE(lida.ok()) << lida.erro();
  EXPECT_EQ(*lida, "0.2.0");
}

// A tar archive of `arquivos` (name, content; a name ending in "/" is a folder, "->" makes a link).
std::string tar(const std::vector<std::pair<std::string, std::string>>& arquivos, bool comprimir = true) {
  // libarchive writes into this fixed buffer of 1 MiB and can't enlarge it, so a test bundle has
  // to fit once packed.
  std::string saida(1 << 20, '\0');
  size_t usado = 0;
  // Declared after the buffer and the counter, so it is destroyed before them; the archive holds
  // pointers to both.
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
  archive_write_set_format_pax_restricted(a.get());
  if (comprimir) archive_write_add_filter_gzip(a.get());
  archive_write_open_memory(a.get(), saida.data(), saida.size(), &usado);
  for (const auto& [nome, conteudo] : arquivos) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), &archive_entry_free);
    // The arrow is looked for before the trailing slash. "quorla_desktop->/bin/sh" becomes a link
    // named "quorla_desktop" whose target is "/bin/sh".
    auto seta = nome.find("->");
    if (seta != std::string::npos) {
      archive_entry_set_pathname(e.get(), nome.substr(0, seta).c_str());
      archive_entry_set_filetype(e.get(), AE_IFLNK);
      archive_entry_set_symlink(e.get(), nome.substr(seta + 2).c_str());
      archive_entry_set_perm(e.get(), 0777);
    } else if (nome.back() == '/') {
      archive_entry_set_pathname(e.get(), nome.c_str());
      archive_entry_set_filetype(e.get(), AE_IFDIR);
      archive_entry_set_perm(e.get(), 0755);
    } else {
      archive_entry_set_pathname(e.get(), nome.c_str());
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), 0755);
      // The size goes into the tar header, so it must be set before the header is written, and the
      // data that follows has to match it.
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(conteudo.size()));
    }
    archive_write_header(a.get(), e.get());
    if (!conteudo.empty()) archive_write_data(a.get(), conteudo.data(), conteudo.size());
  }
  // Closing writes the end of the archive and flushes gzip. The count in usado is final after
  // this, so the buffer may be cut to size no earlier.
  archive_write_close(a.get());
  saida.resize(usado);
  return saida;
}

TEST(Atualizacao, Pacote) {
  // The "./" folder entry yields no file, and a leading "./" is dropped from names, so both ways
  // of writing a path give the same key.
  auto lido = ler_pacote(tar({{"./", ""}, {"./quorla_desktop", "exe"}, {"libquorla_web.so", "ext"}}), 1000);
  ASSERT_TRUE(lido.ok()) << lido.erro();
  EXPECT_EQ(*lido, (std::map<std::string, std::string>{{"quorla_desktop", "exe"}, {"libquorla_web.so", "ext"}}));
  // Even this small tar takes more than 1000 bytes with its header and padding, yet it passes: the
  // limit counts file contents, not archive bytes.
  EXPECT_TRUE(ler_pacote(tar({{"quorla_desktop", "exe"}}, false), 1000).ok());  // plain tar too

  struct Caso {
    const char* nome;
    std::string bytes;
  };
  // The duplicate case uses two spellings that are equal once "./" is dropped. The 1001 repeated
  // bytes compress to far less than 1000, so the limit has to hold on unpacked data. The literal
  // "\x7f" is split from "ELF" because E would otherwise be read as another hex digit.
  const std::vector<Caso> recusados = {
      {"a path out of the install", tar({{"../quorla_desktop", "exe"}})},
      {"a file in a folder", tar({{"bin/", ""}, {"bin/quorla_desktop", "exe"}})},
      {"an absolute path", tar({{"/usr/bin/quorla_desktop", "exe"}})},
      {"a link", tar({{"quorla_desktop->/bin/sh", ""}})},
      {"the same name twice", tar({{"quorla_desktop", "a"}, {"./quorla_desktop", "b"}})},
      {"more than the limit", tar({{"quorla_desktop", std::string(1001, 'x')}})},
      {"not an archive", "\x7f" "ELF não é um pacote"},
  };
  for (const auto& c : recusados) EXPECT_FALSE(ler_pacote(c.bytes, 1000).ok()) << c.nome;
}

// An install folder as a build tree lays it out, and a server offering a bundle for it.
struct Instalado {
  // Must stay before instalacao, whose initialiser reads the folder's path; members are built in
  // order of declaration.
  testes::PastaTemporaria pasta;
  Instalacao instalacao{pasta.caminho() / "quorla_desktop", pasta.caminho() / "extensoes"};
  testes::ServidorHttp servidor;
  Chave chave;

  Instalado() {
    std::filesystem::create_directories(instalacao.pasta_da_extensao);
    EXPECT_TRUE(gravar_arquivo_inteiro(instalacao.executavel, "programa velho").ok());
    EXPECT_TRUE(gravar_arquivo_inteiro(instalacao.pasta_da_extensao / "libquorla_web.so", "extensão velha").ok());
  }
  // The offer of `pacote`, signed with `comentario` over `assinado` (the bundle itself unless given).
  Versao oferta(const std::string& pacote, const std::string& comentario, const std::string* assinado = nullptr) {
    servidor.servir("/pacote", testes::ServidorHttp::Resposta::texto(200, pacote, "application/octet-stream"));
    // The announced version is 0.4.0 in every offer. A test varies the signed version through the
    // comment, and the signed bytes through assinado.
    return {"0.4.0", {}, {}, servidor.url("/pacote"), chave.assinar(assinado ? *assinado : pacote, comentario)};
  }
  std::string ler(const std::filesystem::path& p) const { return ler_arquivo_inteiro(p).valor(); }
  // Lists files and folders alike, so a temporary or backup file left anywhere in the install
  // shows up. The result is sorted because directory iteration has no fixed order.
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta.caminho()))
      r.push_back(std::filesystem::relative(e.path(), pasta.caminho()).string());
    std::sort(r.begin(), r.end());
    return r;
  }
  mode_t modo(const std::filesystem::path& p) const {
    // Zeroed first, so a failed stat yields mode 0, which matches none of the expected modes.
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST(Atualizacao, InstalaOExecutavelEAExtensao) {
  Instalado i;
  auto v = i.oferta(tar({{"quorla_desktop", "programa novo"}, {"libquorla_web.so", "extensão nova"}}),
                    "timestamp:1 version:0.4.0");
  ASSERT_TRUE(gravavel(i.instalacao));
  auto r = baixar_e_instalar(v, i.chave.publica(), "0.3.0", i.instalacao);
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(i.ler(i.instalacao.executavel), "programa novo");
  EXPECT_EQ(i.ler(i.instalacao.pasta_da_extensao / "libquorla_web.so"), "extensão nova");
  // The bundle marks both files 0755, but the library ends up 0644: the installed modes are not
  // taken from the archive.
  EXPECT_EQ(i.modo(i.instalacao.executavel), 0755u);
  EXPECT_EQ(i.modo(i.instalacao.pasta_da_extensao / "libquorla_web.so"), 0644u);
  EXPECT_EQ(i.nomes(), (std::vector<std::string>{"extensoes", "extensoes/libquorla_web.so", "quorla_desktop"}));
}

// Each refusal leaves the install as it was, with no file of the update left beside it.
TEST(Atualizacao, RecusasNaoMudamNada) {
  const std::string completo = tar({{"quorla_desktop", "programa novo"}, {"libquorla_web.so", "extensão nova"}});
  const std::string outro = tar({{"quorla_desktop", "programa de outro"}, {"libquorla_web.so", "x"}});
  struct Caso {
    const char* nome;
    std::string pacote, comentario;
    // Points at the local bundle above when the signature should cover other bytes; null signs the
    // served bundle itself.
    const std::string* assinado;
    bool baixa;  // whether the bundle is fetched before the refusal
  };
  const std::vector<Caso> casos = {
      {"bytes other than the signed ones", outro, "timestamp:1 version:0.4.0", &completo, true},
      {"an older bundle, validly signed, announced as newer", completo, "timestamp:1 version:0.2.0", nullptr, false},
      {"no executable in the bundle", tar({{"libquorla_web.so", "x"}}), "version:0.4.0", nullptr, true},
      {"no extension in the bundle", tar({{"quorla_desktop", "x"}}), "version:0.4.0", nullptr, true},
      {"signed bytes that are not a bundle", "programa novo", "version:0.4.0", nullptr, true},
  };
  for (const auto& c : casos) {
    // A fresh install and server for each case, so neither changed files nor the request count
    // carry over from the one before.
    Instalado i;
    auto v = i.oferta(c.pacote, c.comentario, c.assinado);
    EXPECT_FALSE(baixar_e_instalar(v, i.chave.publica(), "0.3.0", i.instalacao).ok()) << c.nome;
    EXPECT_EQ(i.ler(i.instalacao.executavel), "programa velho") << c.nome;
    EXPECT_EQ(i.ler(i.instalacao.pasta_da_extensao / "libquorla_web.so"), "extensão velha") << c.nome;
    EXPECT_EQ(i.nomes(), (std::vector<std::string>{"extensoes", "extensoes/libquorla_web.so", "quorla_desktop"}))
        << c.nome;
    // The signed version can be read from the offer alone, so a stale one is refused with no
    // request made. The other refusals need the bundle's bytes.
    EXPECT_EQ(i.servidor.total_de_pedidos() > 0, c.baixa) << c.nome;
  }
}

}  // namespace
}  // namespace quorla::plataforma::atualizacao
