// The shell's plugins, set up in registration order. Several are registration points whose behaviour
// arrives with the modules that own it.
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/linux/abridor.h"
#include "plataforma/linux/configuracao.h"
#include "plataforma/linux/inicio_automatico.h"
#include "plataforma/linux/instancia_unica.h"
#include "plataforma/linux/ponte_http.h"
#include "plataforma/linux/vigia_de_rede.h"
#include "porta/shell.h"

namespace quorla::plataforma::plugins {

// The hook is copied into the callback because the instance keeps that callback after this setup
// has returned. A failure to settle the role fails the setup.
Plugin instancia_unica(GanchoDeOutraInstancia ao_abrir_outra_instancia) {
  return {"instancia-unica", [g = std::move(ao_abrir_outra_instancia)](Shell& s) -> Feito {
            auto instancia = std::make_shared<InstanciaUnica>();
            std::error_code ec;
            // With an error code, current_path returns an empty path on failure instead of
            // throwing, so a deleted working folder gives an empty string here.
            std::string pasta = std::filesystem::current_path(ec).string();
            auto papel = instancia->iniciar(s.argumentos(), pasta, [&s, g](std::vector<std::string> a, std::string p) {
              if (g) g(s, std::move(a), std::move(p));
            });
            if (!papel) return papel.falha();
            // The running instance got our arguments: this process ends without showing anything.
            if (*papel == InstanciaUnica::Papel::segunda) std::exit(0);
            // The shell takes a share of the instance, which would otherwise lose its last owner
            // when this lambda returns.
            s.guardar(instancia);
            return feito();
          }};
}

namespace {

std::string base64(const std::string& bytes) {
  posse::Texto t(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return t.get();
}

std::string de_base64(const std::string& texto) {
  gsize n = 0;
  // The decoded length comes from `n`, not from a terminator, so NUL bytes inside a body survive.
  std::unique_ptr<guchar, posse::SoltaMemoria> b(g_base64_decode(texto.c_str(), &n));
  return std::string(reinterpret_cast<const char*>(b.get()), n);
}

// An array of pairs, not an object, keeps the order and repeated names: two set-cookie headers
// give [["set-cookie","a=1"],["set-cookie","b=2"]].
Json pares(const std::vector<std::pair<std::string, std::string>>& v) {
  Json a = Json::array();
  for (const auto& [k, x] : v) a.push_back(Json::array({k, x}));
  return a;
}

// Methods that may be sent twice without harm, for a request that does not say.
bool idempotente(const std::string& metodo) {
  return metodo == "GET" || metodo == "HEAD" || metodo == "PUT" || metodo == "DELETE" || metodo == "OPTIONS";
}

// Tells the page that its channel may be dead, then fires its "online" trigger: the same native source starts
// both.
void avisar_a_pagina(WebKitWebView* visao, VigiaDeRede::Motivo motivo) {
  // The view is null until the window has been created.
  if (visao == nullptr) return;
  // The name goes between single quotes unescaped, so the names from VigiaDeRede must hold no
  // quote, backslash or line break.
  const std::string js = std::string("window.dispatchEvent(new CustomEvent('quorla:rede', { detail: '") +
                         VigiaDeRede::nome(motivo) + "' })); window.dispatchEvent(new Event('online'));";
  webkit_web_view_evaluate_javascript(visao, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The key is checked before it is read, since operator[] on a const Json needs it to exist. A
// parsed 7 passes; -1, 1.5 and "7" are refused.
Resultado<uint64_t> id_de(const Json& args) {
  if (!args.contains("id") || !args["id"].is_number_unsigned()) return falha("id de pedido inválido");
  return args["id"].get<uint64_t>();
}

}  // namespace

// `iniciar` checks a request and answers with its id, which the page then passes to `enviar` for
// the status and headers, to `ler` for the body in pieces, or to either cancel operation. Without
// an "http" scope the setup fails and no operation is registered.
Plugin http() {
  return {"http", [](Shell& s) -> Feito {
            const auto& escopos = s.contexto().permissoes.escopos_de_url;
            auto it = escopos.find("http");
            if (it == escopos.end()) return falha("a ponte HTTP não tem escopo de endereços");
            auto escopo = it->second;
            // Lives until exit: transfers in flight hold on to it.
            static PonteHttp& ponte = *std::make_unique<PonteHttp>(escopo).release();
            // The handlers name `ponte` without capturing it because it is static.
            s.registrar_operacao("http", "iniciar", [](const Json& a, RespostaDoShell r) {
              PonteHttp::Inicio ini;
              bool ja = false;
              // at() and get() throw on a missing key, a short header pair or a wrong type, so one
              // catch turns them all into a single refusal.
              try {
                ini.metodo = a.at("metodo").get<std::string>();
                ini.url = a.at("url").get<std::string>();
                for (const auto& par : a.at("cabecalhos"))
                  ini.cabecalhos.emplace_back(par.at(0).get<std::string>(), par.at(1).get<std::string>());
                // The body travels as base64 because JSON has no byte strings.
                if (a.contains("corpo") && a["corpo"].is_string()) ini.corpo = de_base64(a["corpo"].get<std::string>());
                // An explicit boolean wins; otherwise the method decides, compared
                // case-sensitively: "GET" gives true, "POST" and "get" give false.
                ini.repetivel = a.contains("repetivel") && a["repetivel"].is_boolean() ? a["repetivel"].get<bool>()
                                                                                       : idempotente(ini.metodo);
                ja = a.contains("enviar") && a["enviar"].is_boolean() && a["enviar"].get<bool>();
              } catch (const Json::exception&) {
                return r(falha("pedido HTTP inválido"));
              }
              // A line break would let a value start another header line. The explicit length 3
              // keeps the NUL in the set, which a C string would lose. A colon is refused in names
              // but allowed in values, as in a URL.
              for (const auto& [k, v] : ini.cabecalhos)
                if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                  return r(falha("cabeçalho HTTP inválido"));
              auto id = ponte.iniciar(std::move(ini));
              if (!id) return r(id.falha());
              // This runs before the id is answered, so it precedes any `enviar` the page makes
              // with that id.
              if (ja) ponte.comecar(*id);
              r(Json{{"id", *id}});
            });
            s.registrar_operacao("http", "enviar", [](const Json& a, RespostaDoShell r) {
              auto id = id_de(a);
              if (!id) return r(id.falha());
              ponte.enviar(*id, [r](Resultado<PonteHttp::Cabecalhos> c) {
                if (!c) return r(c.falha());
                r(Json{{"status", c->status}, {"cabecalhos", pares(c->cabecalhos)}, {"url", c->url}});
              });
            });
            s.registrar_operacao("http", "ler", [](const Json& a, RespostaDoShell r) {
              auto id = id_de(a);
              if (!id) return r(id.falha());
              ponte.ler(*id, [r](Resultado<PonteHttp::Pedaco> p) {
                if (!p) return r(p.falha());
                // `fim` alone marks the end: an empty piece is sent as null whatever `fim` says.
                // The bytes "abc" go as "YWJj".
                r(Json{{"pedaco", p->bytes.empty() ? Json(nullptr) : Json(base64(p->bytes))}, {"fim", p->fim}});
              });
            });
            s.registrar_operacao("http", "renovar", [](const Json&, RespostaDoShell r) {
              ponte.renovar_conexoes();
              r(Json(nullptr));
            });
            // A changed network, a wake-up or a long stop: every connection of the bridge goes, and the page
            // ends its channel and catches up.
            s.guardar(std::make_shared<VigiaDeRede>([&s](VigiaDeRede::Motivo m) {
              // The connections are renewed before the page is told, so its reaction to the events
              // comes after the renewal. The view is asked for on each notice because it may not
              // exist at setup.
              ponte.renovar_conexoes();
              avisar_a_pagina(s.visao(), m);
            }));
            for (const char* op : {"cancelar", "cancelar_corpo"}) {
              s.registrar_operacao("http", op, [](const Json& a, RespostaDoShell r) {
                auto id = id_de(a);
                if (!id) return r(id.falha());
                ponte.cancelar(*id);
                r(Json(nullptr));
              });
            }
            return feito();
          }};
}

Plugin inicio_automatico(std::vector<std::string> argumentos_de_inicio) {
  return {"inicio-automatico", [a = std::move(argumentos_de_inicio)](Shell& s) -> Feito {
            // Only a list holding exactly this one argument is accepted; an empty or longer list
            // fails the setup.
            if (a != std::vector<std::string>{std::string(argumento_de_inicio_automatico)})
              return falha("argumentos de início não suportados");
            std::error_code ec;
            // The link gives the path of the running binary, whatever argv[0] or the working
            // folder says.
            auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (ec) return falha(ec.message());
            auto inicio = std::make_shared<InicioAutomatico>(executavel);
            // Both closures share `inicio`, which keeps it alive without guardar. Until they are
            // set, the shell's matching methods answer that automatic start is unavailable.
            s.servicos().inicio_automatico_ligado = [inicio] { return inicio->ligado(); };
            s.servicos().definir_inicio_automatico = [inicio](bool ligar) { return inicio->definir(ligar); };
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
