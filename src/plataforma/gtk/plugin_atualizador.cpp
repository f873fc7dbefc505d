// The updater for the page: check the configured endpoint, then download, verify and install the version
// found. The network work runs on the shared pool.
#include <mutex>

#include "lib/tarefas.h"
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/linux/atualizador.h"
#include "plataforma/linux/reinicio.h"

namespace quorla::plataforma::plugins {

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
            auto verificar = [&s, estado](const Json&, RespostaDoShell r) {
              const auto& endpoints = s.contexto().endpoints_do_atualizador;
              if (endpoints.empty()) return r(falha("nenhum endereço de atualização configurado"));
              Tarefas::compartilhadas().iniciar([endpoint = endpoints.front(), atual = s.contexto().versao, estado, r] {
                auto v = atualizacao::procurar(endpoint, atual);
                if (!v) return r(v.falha());
                std::lock_guard g(estado->mutex);
                estado->encontrada = *v;
                if (!*v) return r(Json(nullptr));
                Json o{{"versao", (*v)->versao},
                       {"notas", (*v)->notas ? Json(*(*v)->notas) : Json(nullptr)},
                       {"data", (*v)->data ? Json(*(*v)->data) : Json(nullptr)}};
                r(o);
              });
            };
            auto instalar = [&s, estado](const Json&, RespostaDoShell r) {
              std::optional<atualizacao::Versao> v;
              {
                std::lock_guard g(estado->mutex);
                if (estado->instalando) return r(falha("uma atualização já está sendo instalada"));
                v = estado->encontrada;
                if (!v) return r(falha("nenhuma atualização encontrada"));
                estado->instalando = true;
              }
              Tarefas::compartilhadas().iniciar([v = *v, chave = s.contexto().chave_publica_do_atualizador, estado, r] {
                auto feito = atualizacao::baixar_e_instalar(v, chave, executavel_instalado());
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
