// importar_historico of a large phone-history package served from loopback, phase by phase, against a
// baseline of the same work done the plain way: the same bytes decrypted and inflated, the text parsed whole
// with nlohmann, and in one transaction each message looked up by id and inserted with its data written by
// nlohmann (the baseline leaves out the users and conversations, under 1 % of the rows). A floor is printed
// too: the same bytes decrypted and inflated and the same rows, made beforehand, inserted (no parse at all);
// then the peak memory of an import, then the peak memory of an import, each case in a process of its own (median of three
// runs): the same package, a package of zeros that inflates past the 2 GiB cap, and one holding a 512 MiB
// run of one letter; each with what stays resident after the import.
//   bench_importar_historico [mensagens (padrão 200000)] [conversas (padrão 500)] [--sem-pico]
//   bench_importar_historico --pico normal|zeros|texto_longo [mensagens] [conversas]   (one measurement)
//
// Peak above the resident memory before the call, median of 3 processes, 50000 messages in 200 conversations,
// on a shared machine (2026-12-16), with the inflate buffer grown by doubling and the whole text parsed from
// memory (before) and with the stream measured through a window, then parsed as it inflates (after):
//   normal       package 1.28 MiB, imported          before +192 MiB   after +156 MiB
//   zeros        package 2.03 MiB, 2049 MiB, refused  before +2082 MiB  after +7 MiB
//   texto_longo  package 0.51 MiB, one 512 MiB text   before +2108 MiB  after +1539 MiB (the parser's own
//                growing buffer for that text and the document's copy of it)
// Read in parts as it inflates, each member or element through the direct reader (2026-12-17, loaded machine,
// one process each, against main's build in the same run): normal +156 -> +158 MiB, zeros +7 -> +7 MiB,
// texto_longo +1539 -> +1029 MiB.
// Each message written out as its row as it is read, the tree let go, a 64 MiB page cache for the transaction
// and the freed memory handed back after it (2026-12-18, 200000 messages in 500 conversations, against main's
// build in the same run): normal peak +620 -> +314 MiB, resident after the import +620 -> -5 MiB.
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "apoio/pacote_de_teste.h"
#include "apoio/servidor_http.h"
#include "banco/conexao.h"
#include "banco/historico.h"
#include "programa/despachante.h"

using namespace quorla;
using Relogio = std::chrono::steady_clock;

namespace {

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }
double ms_desde(Relogio::time_point t) { return ms(Relogio::now() - t); }

// VmRSS / VmHWM of this process in MiB; writing 5 to clear_refs resets the peak.
long memoria_mib(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind(campo, 0) == 0) return std::atol(linha.c_str() + std::strlen(campo)) / 1024;
  return -1;
}
void zerar_pico() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string instante(int64_t n) {
  char b[40];
  std::snprintf(b, sizeof b, "2025-%02lld-%02lldT%02lld:%02lld:%02lld.000Z", (long long)(1 + n / 2419200 % 12),
                (long long)(1 + n / 86400 % 28), (long long)(n / 3600 % 24), (long long)(n / 60 % 60),
                (long long)(n % 60));
  return b;
}

// One message as the phone writes it: the store's form, with its key.
Json mensagem(int64_t id, int64_t conversas) {
  const std::string conversa = "c" + std::to_string(id % conversas);
  const std::string remetente = id % 3 ? "u" + std::to_string(id % 50) : "eu";
  std::string conteudo = "Mensagem antiga número " + std::to_string(id) +
                         ": combinamos na praça às sete, leve o livro e o guarda-chuva.";
  return {{"key", "p:P" + std::to_string(id)},
          {"id", id},
          {"publicId", "P" + std::to_string(id)},
          {"clientMessageId", "cm-" + std::to_string(id)},
          {"conversationId", conversa},
          {"senderId", remetente},
          {"senderName", "Pessoa " + remetente},
          {"senderAvatarUrl", nullptr},
          {"type", "TEXT"},
          {"content", conteudo},
          {"replyToMessageId", nullptr},
          {"replyTo", nullptr},
          {"forwardedFromMessageId", nullptr},
          {"attachments", Json::array()},
          {"localAttachments", Json::array()},
          {"reactions", Json::array()},
          {"isFavorite", false},
          {"hidden", false},
          {"localStatus", nullptr},
          {"createdAt", instante(id)},
          {"editedAt", nullptr},
          {"deletedAt", nullptr},
          {"updatedAt", instante(id)}};
}

std::string documento(int64_t mensagens, int64_t conversas) {
  std::string d = R"({"v":1,"app":"quorla","userId":"eu","users":[)";
  for (int i = 0; i < 50; ++i) {
    if (i) d += ',';
    d += escrever_json({{"id", "u" + std::to_string(i)}, {"name", "Pessoa u" + std::to_string(i)}});
  }
  d += R"(],"conversations":[)";
  for (int64_t i = 0; i < conversas; ++i) {
    if (i) d += ',';
    d += escrever_json({{"id", "c" + std::to_string(i)},
                        {"type", i % 3 ? "DIRECT" : "GROUP"},
                        {"title", "Conversa " + std::to_string(i)},
                        {"createdAt", instante(0)},
                        {"updatedAt", instante(0)},
                        {"members", Json::array({{{"userId", "eu"}}, {{"userId", "u" + std::to_string(i % 50)}}})}});
  }
  d += R"(],"messages":[)";
  for (int64_t id = 1; id <= mensagens; ++id) {
    if (id > 1) d += ',';
    d += escrever_json(mensagem(id, conversas));
  }
  d += "]}";
  return d;
}

void exigir(bool ok, const std::string& onde) {
  if (!ok) {
    std::fprintf(stderr, "falhou: %s\n", onde.c_str());
    std::exit(1);
  }
}

// The package opened with the libraries directly, as both baselines open it.
std::string decifrado(const std::string& pacote, const testes::ChaveDeTeste& chave) {
  std::string claro(pacote.size() - 44, '\0');
  unsigned long long n = 0;
  exigir(crypto_aead_xchacha20poly1305_ietf_decrypt(
             reinterpret_cast<unsigned char*>(claro.data()), &n, nullptr,
             reinterpret_cast<const unsigned char*>(pacote.data() + 28), pacote.size() - 28, nullptr, 0,
             reinterpret_cast<const unsigned char*>(pacote.data() + 4), chave.data()) == 0,
         "decifrar");
  claro.resize(n);
  return claro;
}

std::string inflado(std::string& claro) {
  std::string texto(claro.size() * 4, '\0');
  z_stream z{};
  inflateInit2(&z, 16 + MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(claro.data());
  z.avail_in = uInt(claro.size());
  int r = Z_OK;
  size_t escritos = 0;
  while (r != Z_STREAM_END) {
    if (escritos == texto.size()) texto.resize(texto.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(texto.data() + escritos);
    z.avail_out = uInt(texto.size() - escritos);
    uInt antes = z.avail_out;
    r = inflate(&z, Z_NO_FLUSH);
    escritos += antes - z.avail_out;
    exigir(r == Z_OK || r == Z_STREAM_END, "inflate");
  }
  inflateEnd(&z);
  texto.resize(escritos);
  return texto;
}

// The baseline: decrypt and inflate with the libraries directly, then insert the rows (prepared
// beforehand) with one prepared statement in one immediate transaction.
struct Linha {
  std::string chave, publico, cliente, conversa, remetente, conteudo, criada, data;
  int64_t id;
};

double linha_de_base(const std::string& pacote, const testes::ChaveDeTeste& chave, banco::Conexao& c,
                     const std::vector<Linha>& linhas, double& decifrar, double& inflar, double& inserir) {
  auto inicio = Relogio::now();
  std::string claro = decifrado(pacote, chave);
  decifrar = ms_desde(inicio);

  auto t = Relogio::now();
  std::string texto = inflado(claro);
  inflar = ms_desde(t);

  t = Relogio::now();
  exigir(c.executar_lote("BEGIN IMMEDIATE").ok(), "BEGIN");
  {
    const char* sql =
        "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
        "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'TEXT', ?7, ?8, ?8, NULL, NULL, 0, 0, ?9)";
    for (const auto& l : linhas) {
      auto d = c.preparar(sql);  // the cached statement, reset when d goes
      exigir(d.ok(), "preparar");
      d->ligar(1, l.chave).ligar(2, l.id).ligar(3, l.publico).ligar(4, l.cliente).ligar(5, l.conversa)
          .ligar(6, l.remetente).ligar(7, l.conteudo).ligar(8, l.criada).ligar(9, l.data);
      exigir(d->executar().ok(), "inserir");
    }
  }
  exigir(c.executar_lote("COMMIT").ok(), "COMMIT");
  inserir = ms_desde(t);
  return ms_desde(inicio);
}

// The gzip stream of `prefixo` + `bloco` x `vezes` + `sufixo`, without deflating every repetition: each
// part ends in a full flush, so a block compresses to the same bytes every time and is copied; the final
// empty block and the trailer (CRC and size of the whole) are written by hand.
std::string gzip_repetido(std::string_view prefixo, std::string_view bloco, size_t vezes, std::string_view sufixo) {
  z_stream z{};
  exigir(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  auto comprimir = [&](std::string_view d) {
    std::string saida;
    char buf[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data()));
    z.avail_in = uInt(d.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      exigir(deflate(&z, Z_FULL_FLUSH) != Z_STREAM_ERROR, "deflate");
      saida.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
    return saida;
  };
  std::string gz = comprimir(prefixo);
  const std::string b = comprimir(bloco);
  exigir(comprimir(bloco) == b, "bloco repetível");
  for (size_t i = 0; i < vezes; ++i) gz += b;
  gz += comprimir(sufixo);
  deflateEnd(&z);
  gz += std::string("\x01\x00\x00\xff\xff", 5);  // the last block: stored, empty
  auto crc_de = [](std::string_view d) { return crc32(0, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size())); };
  uLong crc = crc_de(prefixo);
  const uLong crc_do_bloco = crc_de(bloco);
  for (size_t i = 0; i < vezes; ++i) crc = crc32_combine(crc, crc_do_bloco, z_off_t(bloco.size()));
  crc = crc32_combine(crc, crc_de(sufixo), z_off_t(sufixo.size()));
  const uint64_t tamanho = prefixo.size() + uint64_t(bloco.size()) * vezes + sufixo.size();
  for (uint64_t v : {uint64_t(crc), tamanho})
    for (int i = 0; i < 4; ++i) gz += char((v >> (8 * i)) & 0xff);
  return gz;
}

// The baseline: the same bytes opened as above, the document parsed whole, then each message looked up by
// id and inserted as the import stores it.
double linha_de_base_por_documento(const std::string& pacote, const testes::ChaveDeTeste& chave, banco::Conexao& c,
                                   double& interpretar, double& inserir) {
  auto inicio = Relogio::now();
  std::string claro = decifrado(pacote, chave);
  std::string texto = inflado(claro);

  auto t = Relogio::now();
  Json doc = Json::parse(texto);
  std::string().swap(texto);
  interpretar = ms_desde(t);

  t = Relogio::now();
  exigir(c.executar_lote("BEGIN IMMEDIATE").ok(), "BEGIN");
  for (auto& m : doc["messages"]) {
    {
      auto busca = c.preparar("SELECT data FROM messages WHERE id = ?");
      exigir(busca.ok(), "preparar busca");
      busca->ligar(1, m["id"].get<int64_t>());
      auto achada = busca->passo();
      exigir(achada.ok(), "buscar");
      if (*achada) continue;
    }
    m["localAttachments"] = Json::array();
    m["localStatus"] = nullptr;
    m.erase("unavailable");
    auto d = c.preparar(
        "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
        "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL, NULL, 0, 0, ?11)");
    exigir(d.ok(), "preparar");
    d->ligar(1, m["key"].get<std::string>())
        .ligar(2, m["id"].get<int64_t>())
        .ligar(3, m["publicId"].get<std::string>())
        .ligar(4, m["clientMessageId"].get<std::string>())
        .ligar(5, m["conversationId"].get<std::string>())
        .ligar(6, m["senderId"].get<std::string>())
        .ligar(7, m["type"].get<std::string>())
        .ligar(8, m["content"].get<std::string>())
        .ligar(9, m["createdAt"].get<std::string>())
        .ligar(10, m["updatedAt"].get<std::string>())
        .ligar(11, m.dump());
    exigir(d->executar().ok(), "inserir");
  }
  exigir(c.executar_lote("COMMIT").ok(), "COMMIT");
  inserir = ms_desde(t);
  return ms_desde(inicio);
}

// One import in this process: prints the peak of resident memory above what was resident before, in MiB,
// the package's size and the answer.
int medir_pico(const std::string& caso, int64_t total, int64_t conversas) {
  auto chave = testes::chave_aleatoria();
  std::string pacote;
  constexpr size_t mib = 1 << 20;
  if (caso == "normal") {
    pacote = testes::pacote(documento(total, conversas), chave);
  } else if (caso == "zeros") {
    pacote = testes::selar(gzip_repetido("", std::string(mib, '\0'), 2049, ""), chave);
  } else if (caso == "texto_longo") {
    pacote = testes::selar(gzip_repetido(R"({"v":1,"app":"quorla","userId":"eu","messages":[],"nota":")",
                                         std::string(mib, 'a'), 512, "\"}"),
                           chave);
  } else {
    std::fprintf(stderr, "caso desconhecido: %s\n", caso.c_str());
    return 2;
  }
  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"eu"})").ok, "banco_abrir");
  testes::ServidorHttp servidor;
  auto resposta = testes::ServidorHttp::Resposta::texto(200, "", "application/octet-stream");
  resposta.corpo_compartilhado = std::make_shared<const std::string>(pacote);
  servidor.servir("/pacote", resposta);
  const size_t tamanho_do_pacote = pacote.size();
  std::string().swap(pacote);

  long antes = memoria_mib("VmRSS:");
  zerar_pico();
  auto r = banco::historico::importar(estado, testes::chave_em_texto(chave), servidor.url("/pacote"), "eu",
                                      banco::historico::Limites{});
  long pico = memoria_mib("VmHWM:");
  long depois = memoria_mib("VmRSS:");
  std::printf("%ld %.2f %s; residente depois: +%ld MiB\n", pico - antes, tamanho_do_pacote / double(mib),
              r.ok() ? r->json.c_str() : r.erro().c_str(), depois - antes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--pico") {
    return medir_pico(argv[2], argc > 3 ? std::atoll(argv[3]) : 200000, argc > 4 ? std::atoll(argv[4]) : 500);
  }
  const int64_t total = argc > 1 ? std::atoll(argv[1]) : 200000;
  const int64_t conversas = argc > 2 ? std::atoll(argv[2]) : 500;

  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"eu"})").ok, "banco_abrir");

  auto t = Relogio::now();
  auto chave = testes::chave_aleatoria();
  std::string pacote;
  size_t tamanho_json = 0;
  {
    std::string doc = documento(total, conversas);
    tamanho_json = doc.size();
    pacote = testes::pacote(doc, chave);
  }
  std::printf("pacote: %lld mensagens em %lld conversas, JSON %.1f MB, pacote %.1f MB (gerado em %.0f ms)\n",
              (long long)total, (long long)conversas, tamanho_json / 1e6, pacote.size() / 1e6, ms_desde(t));

  testes::ServidorHttp servidor;
  auto resposta = testes::ServidorHttp::Resposta::texto(200, "", "application/octet-stream");
  resposta.corpo_compartilhado = std::make_shared<const std::string>(pacote);
  servidor.servir("/pacote", resposta);

  long rss_antes = memoria_mib("VmRSS:");
  zerar_pico();
  banco::historico::Medicoes m;
  t = Relogio::now();
  auto r = banco::historico::importar(estado, testes::chave_em_texto(chave), servidor.url("/pacote"), "eu",
                                      banco::historico::Limites{}, &m);
  double total_ms = ms_desde(t);
  long pico = memoria_mib("VmHWM:");
  exigir(r.ok(), r.ok() ? "" : r.erro());
  std::printf("importar_historico: %s\n", r->json.c_str());
  std::printf("  download      %8.1f ms\n", ms(m.download));
  std::printf("  decifrar      %8.1f ms\n", ms(m.decifrar));
  std::printf("  descomprimir, interpretar e preparar as linhas %8.1f ms\n", ms(m.interpretar));
  std::printf("  transação     %8.1f ms\n", ms(m.transacao));
  std::printf("  total         %8.1f ms\n", total_ms);
  std::printf("  trava do banco mantida %.1f ms = %.0f %% do total (alvo <= 60 %%)\n", ms(m.trava),
              100.0 * ms(m.trava) / total_ms);
  std::printf("  memória residente: %ld MiB antes, pico %ld MiB durante (+%ld MiB)\n", rss_antes, pico,
              pico - rss_antes);

  // Baseline on a second account's fresh store.
  std::vector<Linha> linhas;
  linhas.reserve(size_t(total));
  for (int64_t id = 1; id <= total; ++id) {
    Json msg = mensagem(id, conversas);
    linhas.push_back({msg["key"], msg["publicId"], msg["clientMessageId"], msg["conversationId"], msg["senderId"],
                      msg["content"], msg["createdAt"], escrever_json(msg), id});
  }
  exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"base"})").ok, "banco_abrir base");
  double decifrar = 0, inflar = 0, inserir = 0, base = 0;
  {
    auto g = estado.banco.travar();
    base = linha_de_base(pacote, chave, **g, linhas, decifrar, inflar, inserir);
  }
  std::printf("piso (linhas feitas antes, sem interpretar): decifrar %.1f ms + descomprimir %.1f ms + inserir %.1f ms = "
              "%.1f ms, razão %.2f\n",
              decifrar, inflar, inserir, base, total_ms / base);

  exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"base2"})").ok, "banco_abrir base2");
  double interpretar = 0, gravar = 0, por_documento = 0;
  {
    auto g = estado.banco.travar();
    por_documento = linha_de_base_por_documento(pacote, chave, **g, interpretar, gravar);
  }
  std::printf("linha de base (o mesmo trabalho do modo simples): interpretar %.1f ms + buscar e inserir %.1f ms, total "
              "%.1f ms\n",
              interpretar, gravar, por_documento);
  std::printf("razão importar/linha de base: %.2f (alvo <= 1.5)\n", total_ms / por_documento);

  if (argc > 3 && std::string(argv[3]) == "--sem-pico") return 0;
  // Peak memory, each import in a fresh process.
  std::printf("pico de memória de uma importação (mediana de 3 processos; o texto descompactado de base: %.0f MiB)\n",
              tamanho_json / double(1 << 20));
  for (const char* caso : {"normal", "zeros", "texto_longo"}) {
    std::vector<long> picos;
    std::string linha;
    for (int i = 0; i < 3; ++i) {
      const std::string comando = std::string("'") + argv[0] + "' --pico " + caso + " " + std::to_string(total) + " " +
                                  std::to_string(conversas);
      std::FILE* f = ::popen(comando.c_str(), "r");
      exigir(f != nullptr, "popen");
      char buf[512] = {};
      linha = std::fgets(buf, sizeof buf, f) ? buf : "";
      exigir(::pclose(f) == 0, comando);
      picos.push_back(std::atol(linha.c_str()));
    }
    std::sort(picos.begin(), picos.end());
    auto espaco = linha.find(' ');
    std::printf("  %-12s +%6ld MiB  (pacote e resposta: %s", caso, picos[1],
                espaco == std::string::npos ? "\n" : linha.c_str() + espaco + 1);
  }
  return 0;
}
