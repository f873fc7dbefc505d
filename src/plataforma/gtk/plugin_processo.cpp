// Process control (exit, restart), the application's identity, the URL opener and the window operations
// that the page's drag regions use.
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/linux/abridor.h"
#include "plataforma/linux/ambiente_proprio.h"
#include "plataforma/linux/reinicio.h"

namespace quorla::plataforma::plugins {

Plugin processo() {
  return {"processo", [](Shell& s) -> Feito {
            s.registrar_operacao("app", "versao", [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().versao)); });
            s.registrar_operacao("app", "nome", [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().produto)); });
            s.registrar_operacao("app", "identificador",
                                 [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().identificador)); });
            s.registrar_operacao("processo", "sair", [&s](const Json& a, RespostaDoShell r) {
              r(Json(nullptr));
              s.sair(a.value("codigo", Json(0)).is_number_integer() ? a["codigo"].get<int>() : 0);
            });
            (void)executavel_instalado();  // taken now, before an update can replace the file
            s.registrar_operacao("processo", "reiniciar", [&s](const Json&, RespostaDoShell r) {
              // The installed file (an update may have replaced it) with the same arguments.
              auto falhou = reiniciar_processo(s.argumentos());
              r(falha("não foi possível reiniciar: " + falhou.erro()));
            });
            return feito();
          }};
}

Plugin abridor() {
  return {"abridor", [](Shell& s) -> Feito {
            s.servicos().abrir_arquivo = abrir_arquivo_no_sistema;
            s.servicos().revelar = revelar_no_gerenciador;
            s.servicos().pasta_de_downloads = pasta_de_downloads_do_usuario;
            const auto& escopos = s.contexto().permissoes.escopos_de_url;
            auto it = escopos.find("abridor");
            std::vector<std::string> escopo = it == escopos.end() ? std::vector<std::string>{} : it->second;
            s.registrar_operacao("abridor", "abrir_url", [escopo](const Json& a, RespostaDoShell r) {
              if (!a.value("url", Json()).is_string()) return r(falha("URL inválida"));
              std::string url = a["url"].get<std::string>();
              if (!url_no_escopo(url, escopo)) return r(falha("endereço não permitido"));
              // A link in a message must not make the mail client attach the user's files.
              url = sem_anexos_de_email(url);
              GError* e = nullptr;
              auto lancamento = ambiente_proprio::contexto_de_lancamento();
              if (!g_app_info_launch_default_for_uri(url.c_str(), lancamento.get(), &e)) {
                posse::Erro erro(e);
                return r(falha(erro ? erro->message : "não foi possível abrir o endereço"));
              }
              r(Json(nullptr));
            });
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
