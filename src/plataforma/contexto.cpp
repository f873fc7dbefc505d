/*
 * Builds a ContextoGerado from two JSON texts and a table of embedded files, and answers questions
 * about permissions, URLs and file contents. construir_contexto reads the configuration, then the
 * permissions through ler_permissoes, then indexes the files and checks that the window's page is
 * among them. The first problem ends it with a failure text, so a half-filled context is not
 * handed out. Files stay compressed in the index until descomprimir is called on one.
 */
#include "porta/contexto.h"

#include <brotli/decode.h>
#include <curl/curl.h>

#include <memory>

#include "base/json.h"

namespace quorla::plataforma {

bool PermissoesJanela::permite(std::string_view janela, std::string_view plugin, std::string_view operacao) const {
  // Grants are not kept per window: each listed window has the same operations, and a window
  // outside the list has none.
  if (janelas.find(std::string(janela)) == janelas.end()) return false;
  auto it = operacoes.find(std::string(plugin));
  return it != operacoes.end() && it->second.count(std::string(operacao)) > 0;
}

namespace {

Resultado<PermissoesJanela> ler_permissoes(std::string_view texto) {
  auto j = ler_json(texto);
  if (!j) return falha("permissões: " + j.erro());
  PermissoesJanela p;
  try {
    for (const auto& janela : j->at("janelas")) p.janelas.insert(janela.get<std::string>());
    // An absent key counts as true, so pages other than local ones need an explicit false.
    p.somente_paginas_locais = j->value("somentePaginasLocais", true);
    for (const auto& [plugin, valor] : j->at("concessoes").items()) {
      // A grant is either a plain list of operations or an object with "operacoes" and,
      // optionally, "urls". Only the object form can set a URL scope.
      const Json& ops = valor.is_object() ? valor.at("operacoes") : valor;
      // The plugin's entry is created by its first operation, so an empty list leaves none and
      // permite answers false.
      for (const auto& op : ops) p.operacoes[plugin].insert(op.get<std::string>());
      if (valor.is_object() && valor.contains("urls"))
        p.escopos_de_url[plugin] = valor.at("urls").get<std::vector<std::string>>();
    }
  } catch (const Json::exception& e) {
    return falha(std::string("permissões: ") + e.what());
  }
  return p;
}

}  // namespace

Resultado<ContextoGerado> construir_contexto(std::string_view configuracao, std::string_view permissoes,
                                             const gerado::ArquivoEmbutido* arquivos, size_t total) {
  auto j = ler_json(configuracao);
  if (!j) return falha("configuração: " + j.erro());
  ContextoGerado c;
  // A missing key or a wrong type throws inside this block and becomes a failure below; the fields
  // read here have no defaults.
  try {
    c.produto = j->at("produto").get<std::string>();
    c.versao = j->at("versao").get<std::string>();
    c.identificador = j->at("identificador").get<std::string>();
    c.servico_do_cofre = j->at("servicoDoCofre").get<std::string>();
    const Json& janelas = j->at("janelas");
    if (janelas.size() != 1) return falha("configuração: esperada uma janela");
    const Json& w = janelas[0];
    c.janela.rotulo = w.at("rotulo").get<std::string>();
    c.janela.pagina = w.at("pagina").get<std::string>();
    c.janela.titulo = w.at("titulo").get<std::string>();
    c.janela.largura = w.at("largura").get<int>();
    c.janela.altura = w.at("altura").get<int>();
    c.janela.largura_minima = w.at("larguraMinima").get<int>();
    c.janela.altura_minima = w.at("alturaMinima").get<int>();
    c.janela.centralizada = w.at("centralizada").get<bool>();
    c.janela.visivel = w.at("visivel").get<bool>();
    c.janela.soltar_arquivos_nativo = w.at("soltarArquivosNativo").get<bool>();
    c.csp = j->at("seguranca").at("csp").get<std::string>();
    c.escopo_de_assets = j->at("seguranca").at("escopoDeAssets").get<std::string>();
    c.url_de_desenvolvimento = j->at("build").at("urlDeDesenvolvimento").get<std::string>();
    c.endpoints_do_atualizador = j->at("atualizador").at("endpoints").get<std::vector<std::string>>();
    c.chave_publica_do_atualizador = j->at("atualizador").at("chavePublica").get<std::string>();
  } catch (const Json::exception& e) {
    return falha(std::string("configuração: ") + e.what());
  }
  auto p = ler_permissoes(permissoes);
  if (!p) return p.falha();
  c.permissoes = std::move(*p);
  // The index keeps pointers into the caller's array, which must therefore outlive the context. If
  // a path is repeated, the first record stays.
  for (size_t i = 0; i < total; ++i) c.arquivos.emplace(arquivos[i].caminho, &arquivos[i]);
  // Embedded paths begin with a slash while the configured page does not: "index.html" is looked
  // up as "/index.html".
  if (c.arquivos.find("/" + c.janela.pagina) == c.arquivos.end())
    return falha("a página " + c.janela.pagina + " não foi embutida");
  return c;
}

Resultado<std::string> descomprimir(const gerado::ArquivoEmbutido& arquivo) {
  std::string saida(arquivo.tamanho_original, '\0');
  // Goes in as the room available and comes back as the bytes written. With a stated size of 1000,
  // data that unpacks to 900 bytes succeeds in the decoder but is refused by the size test, and
  // data that needs 1001 does not fit and fails.
  size_t tamanho = saida.size();
  if (BrotliDecoderDecompress(arquivo.tamanho, arquivo.dados, &tamanho, reinterpret_cast<uint8_t*>(saida.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      tamanho != arquivo.tamanho_original)
    return falha(std::string("arquivo embutido corrompido: ") + arquivo.caminho);
  return saida;
}

namespace {
struct LiberaUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct LiberaTexto {
  void operator()(char* s) const { curl_free(s); }
};
std::string parte(CURLU* u, CURLUPart qual) {
  char* s = nullptr;
  // A part that the URL lacks and one that cannot be read both give an empty string.
  if (curl_url_get(u, qual, &s, 0) != CURLUE_OK || s == nullptr) return {};
  std::unique_ptr<char, LiberaTexto> dono(s);
  return s;
}
}  // namespace

bool url_no_escopo(std::string_view url, const std::vector<std::string>& padroes) {
  // Schemes without an authority ("mailto:", "tel:") match on the scheme alone.
  auto dois_pontos = url.find(':');
  if (dois_pontos == std::string_view::npos) return false;
  std::string esquema(url.substr(0, dois_pontos));
  for (auto& ch : esquema) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string host;
  bool hierarquico = url.substr(dois_pontos).rfind("://", 0) == 0;
  if (hierarquico) {
    std::unique_ptr<CURLU, LiberaUrl> u(curl_url());
    // The flag lets curl parse schemes it has no transfer support for, which a pattern may still
    // name.
    if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
      return false;
    // A URL with a user name or password is refused before any pattern is tried, even one that
    // accepts its whole scheme.
    if (!parte(u.get(), CURLUPART_USER).empty() || !parte(u.get(), CURLUPART_PASSWORD).empty()) return false;
    host = parte(u.get(), CURLUPART_HOST);
    for (auto& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  for (const auto& padrao : padroes) {
    auto pd = padrao.find(':');
    if (pd == std::string::npos || padrao.substr(0, pd) != esquema) continue;
    std::string resto = padrao.substr(pd + 1);
    if (resto == "*") return true;                       // "mailto:*"
    // From here on a pattern needs "//", and so does the URL; "mailto:x" can only match through
    // the bare "*" above.
    if (!hierarquico || resto.rfind("//", 0) != 0) continue;
    std::string autoridade = resto.substr(2);            // "*" or "localhost:*"
    if (autoridade == "*") return !host.empty();
    auto fim = autoridade.find(':');
    // The host must be equal as a whole, so subdomains do not match, and a pattern with a fixed
    // port or none matches nothing.
    if (fim != std::string::npos && autoridade.substr(fim) == ":*" && autoridade.substr(0, fim) == host) return true;
  }
  return false;
}

}  // namespace quorla::plataforma
