// The updater for the page: check the endpoint, then download, verify and install the version found. An
// install this process cannot write (the system package's, under /usr) is offered as an update through the
// system's package manager and never downloaded. The network work runs on the shared pool.
#include <mutex>

#include "base/tarefas.h"
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/linux/atualizador.h"
#include "plataforma/linux/extensoes.h"
#include "plataforma/linux/reinicio.h"

namespace quorla::plataforma::plugins {
namespace {

struct Fonte {
  std::string endpoint;  // empty: none
  std::string chave_publica;
};

// The shipped build asks the configured endpoint. A test build never asks the maker's server: it takes the
// endpoint and key from --atualizacoes=URL and --chave-das-atualizacoes=KEY, and without them has none.
Fonte fonte_das_atualizacoes(const Shell& s) {
  Fonte f;
#ifdef QUORLA_TESTES
  constexpr std::string_view opcao_endpoint = "--atualizacoes=";
  constexpr std::string_view opcao_chave = "--chave-das-atualizacoes=";
  for (const auto& a : s.argumentos()) {
    if (a.rfind(opcao_endpoint, 0) == 0) f.endpoint = a.substr(opcao_endpoint.size());
    if (a.rfind(opcao_chave, 0) == 0) f.chave_publica = a.substr(opcao_chave.size());
  }
#else
  const auto& endpoints = s.contexto().endpoints_do_atualizador;
  if (!endpoints.empty()) f.endpoint = endpoints.front();
  f.chave_publica = s.contexto().chave_publica_do_atualizador;
#endif
  return f;
}

atualizacao::Instalacao instalacao_atual() {
  const auto& exe = executavel_instalado();
  auto pasta = pasta_das_extensoes(exe, QUORLA_EXTENSOES_RELATIVAS);
  // Without an extension found, it goes where a build tree keeps it.
  return {exe, pasta ? *pasta : exe.parent_path() / "extensoes"};
}

}  // namespace

Plugin atualizador() {
  return {"atualizador", [](Shell& s) -> Feito {
            struct Estado {
              std::mutex mutex;
              std::optional<atualizacao::Versao> encontrada;
              bool instalando = false;
            };
            (void)executavel_instalado();  // the path to install over, taken before anything replaces it
            auto estado = std::make_shared<Estado>();
            s.guardar(estado);
            auto fonte = std::make_shared<const Fonte>(fonte_das_atualizacoes(s));
            auto verificar = [&s, estado, fonte](const Json&, RespostaDoShell r) {
              if (fonte->endpoint.empty()) return r(falha("nenhum endereço de atualização configurado"));
              Tarefas::compartilhadas().iniciar([fonte, atual = s.contexto().versao, estado, r] {
                auto v = atualizacao::procurar(fonte->endpoint, fonte->chave_publica, atual);
                std::lock_guard g(estado->mutex);
                // What a failed check refused must not stay installable from an earlier answer.
                estado->encontrada = v ? *v : std::nullopt;
                if (!v) return r(v.falha());
                if (!*v) return r(Json(nullptr));
                Json o{{"versao", (*v)->versao},
                       {"notas", (*v)->notas ? Json(*(*v)->notas) : Json(nullptr)},
                       {"data", (*v)->data ? Json(*(*v)->data) : Json(nullptr)},
                       {"peloGerenciador", !atualizacao::gravavel(instalacao_atual())}};
                r(o);
              });
            };
            auto instalar = [&s, estado, fonte](const Json&, RespostaDoShell r) {
              std::optional<atualizacao::Versao> v;
              {
                std::lock_guard g(estado->mutex);
                if (estado->instalando) return r(falha("uma atualização já está sendo instalada"));
                v = estado->encontrada;
                if (!v) return r(falha("nenhuma atualização encontrada"));
                estado->instalando = true;
              }
              Tarefas::compartilhadas().iniciar([v = *v, fonte, atual = s.contexto().versao, estado, r] {
                auto feito = atualizacao::baixar_e_instalar(v, fonte->chave_publica, atual, instalacao_atual());
                {
                  std::lock_guard g(estado->mutex);
                  estado->instalando = false;
                }
                if (!feito) return r(feito.falha());
                r(Json(nullptr));
              });
            };
            s.registrar_operacao("atualizador", "verificar", verificar);
            s.registrar_operacao("atualizador", "baixar_e_instalar", instalar);
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
