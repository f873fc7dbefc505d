// The command bridge: JSON commands arrive as script messages "name\n{arguments}" on the handler "quorla" and
// are answered with the answer's JSON text, which the page parses: a reply object would reach the page with its
// members reordered, and one string crosses faster than a large object. Commands with a raw byte body arrive
// as POSTs to ipc://localhost/<name>. Shell functions arrive on "quorla_shell" as {"plugin", "op", "args"} and
// are checked against the grants of window "main".
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/utf8.h"
#include "plataforma/gtk/no_principal.h"
#include "plataforma/gtk/resposta_de_esquema.h"
#include "plataforma/gtk/respostas_marcadas.h"
#include "plataforma/gtk/shell_gtk.h"
#include "programa/despachante.h"

namespace quorla::plataforma {
namespace {

using gtk::liberado_no_principal;
using gtk::marca_de_erro;
using gtk::marca_de_texto;
using gtk::marca_de_valor;
using gtk::no_thread_principal;

// A script-message reply kept alive until it is answered once. Every answer crosses as a reply's error text
// with a mark in front, which the shell's script at the top of the page (see `script_das_respostas`) turns back
// into the value or the error: a reply value would be a JavaScriptCore value made in this process, and with
// WebKitGTK 2.50 answers made so, many a minute and some after their message waited long (a stalled HTTP
// exchange), corrupted the atom table of the JavaScriptCore this process holds until the allocator stopped it.
// An error text crosses as a plain string, without JavaScriptCore on this side.
struct Resposta {
  WebKitScriptMessageReply* reply;
  explicit Resposta(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  ~Resposta() { webkit_script_message_reply_unref(reply); }
  Resposta(const Resposta&) = delete;
  Resposta& operator=(const Resposta&) = delete;

  // A JSON text, handed to the page as the value it encodes.
  void valor(const std::string& json) { enviar(marca_de_valor, json); }
  // A JSON text, handed to the page as that text (the page parses it, keeping the member order).
  void texto(const std::string& json) { enviar(marca_de_texto, json); }
  void erro(const std::string& texto) { enviar(marca_de_erro, texto); }

 private:
  // The text must be UTF-8 or WebKit drops it and the page's promise resolves with undefined instead of
  // rejecting; a NUL would cut it (JSON texts have neither).
  void enviar(char marca, const std::string& corpo) {
    std::string limpo;
    limpo.reserve(corpo.size() + 1);
    limpo += marca;
    // A JSON text is well-formed and has no NUL: copied as it is (a whole list runs to megabytes).
    if (g_utf8_validate(corpo.data(), static_cast<gssize>(corpo.size()), nullptr)) {
      limpo += corpo;
    } else {
      limpo += utf8::substituido(corpo);
      std::replace(limpo.begin(), limpo.end(), '\0', ' ');
    }
    webkit_script_message_reply_return_error_message(reply, limpo.c_str());
  }
};

// The message whole: read as a C string it would end at its first NUL, and "name\n{...}\0{...}" would pass for
// "name\n{...}".
std::string texto_da_mensagem(JSCValue* v) {
  if (!jsc_value_is_string(v)) return {};
  posse::Bytes b(jsc_value_to_string_as_bytes(v));
  if (!b) return {};
  gsize n = 0;
  const auto* dados = static_cast<const char*>(g_bytes_get_data(b.get(), &n));
  return dados ? std::string(dados, n) : std::string();
}

}  // namespace

void Shell::receber_comando(JSCValue* valor, WebKitScriptMessageReply* reply) {
  auto resposta = liberado_no_principal(std::make_unique<Resposta>(reply));
  if (!pagina_local()) return resposta->erro("chamada recusada: origem não permitida");
  std::string mensagem = texto_da_mensagem(valor);
  auto quebra = mensagem.find('\n');
  std::string nome = mensagem.substr(0, quebra);
  std::string argumentos = quebra == std::string::npos ? std::string("{}") : mensagem.substr(quebra + 1);

  Responder responder = [resposta](Saida s) {
    no_thread_principal([resposta, s = std::move(s)] {
      if (s.ok()) resposta->texto(s->json);
      else resposta->erro(s.erro());
    });
  };
  if (!despachar_(*this, estado_, nome, ArgumentosJson{std::move(argumentos)}, std::move(responder)))
    resposta->erro(texto_de_comando_inexistente(nome));
}

void Shell::receber_do_shell(JSCValue* valor, WebKitScriptMessageReply* reply, const char* plugin_do_canal) {
  auto resposta = liberado_no_principal(std::make_unique<Resposta>(reply));
  if (!pagina_local()) return resposta->erro("chamada recusada: origem não permitida");
  auto msg = ler_json(texto_da_mensagem(valor));
  if (!msg || !msg->is_object() || !(*msg)["op"].is_string() ||
      (plugin_do_canal == nullptr && !(*msg)["plugin"].is_string()))
    return resposta->erro("chamada do shell inválida");
  std::string plugin = plugin_do_canal ? plugin_do_canal : (*msg)["plugin"].get<std::string>();
  std::string op = (*msg)["op"].get<std::string>();
  const char* rotulo = static_cast<const char*>(g_object_get_data(G_OBJECT(janela_), "rotulo"));
  if (!contexto_.permissoes.permite(rotulo ? rotulo : "", plugin, op))
    return resposta->erro(plugin + "." + op + " não é permitido");
  auto it = operacoes_.find(plugin + "." + op);
  if (it == operacoes_.end()) return resposta->erro(plugin + "." + op + " não está disponível");
  // On a plugin's own channel the message itself carries the arguments.
  Json args = plugin_do_canal ? *msg : (msg->contains("args") ? (*msg)["args"] : Json::object());
  it->second(args, [resposta](Resultado<Json> r) {
    no_thread_principal([resposta, r = std::move(r)] {
      if (r.ok()) resposta->valor(escrever_json(*r));
      else resposta->erro(r.erro());
    });
  });
}

void Shell::servir_ipc(WebKitURISchemeRequest* pedido_bruto) {
  auto pedido = posse::referenciar(pedido_bruto);
  const gtk::Cabecalhos cors = {{"Access-Control-Allow-Origin", origem},
                                {"Access-Control-Allow-Methods", "POST, OPTIONS"},
                                {"Access-Control-Allow-Headers", "content-type, x-id, x-mime, x-miniatura"},
                                {"Access-Control-Max-Age", "600"}};
  auto com = [&](std::initializer_list<std::pair<std::string, std::string>> mais) {
    gtk::Cabecalhos h = cors;
    h.insert(h.end(), mais.begin(), mais.end());
    return h;
  };
  if (webkit_uri_scheme_request_get_web_view(pedido.get()) != visao_ || !pagina_local()) {
    gtk::responder_esquema(pedido.get(), 403, com({{"Content-Type", "text/plain; charset=utf-8"}}),
                           "chamada recusada: origem não permitida");
    return;
  }
  const char* metodo = webkit_uri_scheme_request_get_http_method(pedido.get());
  if (metodo != nullptr && std::strcmp(metodo, "OPTIONS") == 0) {
    gtk::responder_esquema(pedido.get(), 204, com({{"Content-Type", "text/plain"}}), "");
    return;
  }
  std::string nome = webkit_uri_scheme_request_get_path(pedido.get());
  if (!nome.empty() && nome[0] == '/') nome.erase(0, 1);

  CorpoBruto corpo;
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(pedido.get())) {
    soup_message_headers_foreach(
        h,
        [](const char* n, const char* v, gpointer d) {
          std::string chave(n);
          for (auto& ch : chave) ch = static_cast<char>(g_ascii_tolower(ch));
          static_cast<CorpoBruto*>(d)->cabecalhos[chave] = v;
        },
        &corpo);
  }
  if (GInputStream* fluxo = webkit_uri_scheme_request_get_http_body(pedido.get())) {
    posse::Objeto<GInputStream> dono(fluxo);
    unsigned char bloco[64 * 1024];
    for (;;) {
      GError* e = nullptr;
      gssize n = g_input_stream_read(fluxo, bloco, sizeof bloco, nullptr, &e);
      posse::Erro erro(e);
      if (n < 0) {
        gtk::responder_esquema(pedido.get(), 400, com({{"Content-Type", "text/plain; charset=utf-8"}}),
                               erro ? erro->message : "falha ao ler o corpo");
        return;
      }
      if (n == 0) break;
      corpo.bytes.insert(corpo.bytes.end(), bloco, bloco + n);
    }
  }

  auto p = liberado_no_principal(std::make_unique<posse::Objeto<WebKitURISchemeRequest>>(std::move(pedido)));
  Responder responder = [p, cors](Saida s) {
    no_thread_principal([p, cors, s = std::move(s)] {
      gtk::Cabecalhos h = cors;
      if (s.ok()) {
        h.emplace_back("Content-Type", "application/json");
        gtk::responder_esquema(p->get(), 200, h, s->json);
      } else {
        h.emplace_back("Content-Type", "text/plain; charset=utf-8");
        gtk::responder_esquema(p->get(), 400, h, s.erro());
      }
    });
  };
  auto r = responder;
  if (!despachar_(*this, estado_, nome, std::move(corpo), std::move(responder)))
    r(falha(texto_de_comando_inexistente(nome)));
}

}  // namespace quorla::plataforma
