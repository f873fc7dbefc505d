// The shell's plugins, set up in registration order. Several are registration points whose behaviour
// arrives with the modules that own it.
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/shell.h"

namespace quorla::plataforma::plugins {

Plugin instancia_unica(GanchoDeOutraInstancia ao_abrir_outra_instancia) {
  return {"instancia-unica", [g = std::move(ao_abrir_outra_instancia)](Shell&) -> Feito { return feito(); }};
}

Plugin http() {
  return {"http", [](Shell&) -> Feito { return feito(); }};
}

Plugin notificacoes() {
  return {"notificacao", [](Shell&) -> Feito { return feito(); }};
}

Plugin abridor() {
  return {"abridor", [](Shell& s) -> Feito {
            s.servicos().abrir_arquivo = [](const std::filesystem::path& p) -> Feito {
              GError* e = nullptr;
              gtk::Texto uri(g_filename_to_uri(p.c_str(), nullptr, &e));
              gtk::Erro erro(e);
              if (!uri) return falha(erro ? erro->message : "caminho inválido");
              GError* e2 = nullptr;
              if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &e2)) {
                gtk::Erro erro2(e2);
                return falha(erro2 ? erro2->message : "não foi possível abrir");
              }
              return feito();
            };
            return feito();
          }};
}

Plugin dialogos() {
  return {"dialogo", [](Shell&) -> Feito { return feito(); }};
}

Plugin inicio_automatico(std::vector<std::string> argumentos_de_inicio) {
  return {"inicio-automatico", [a = std::move(argumentos_de_inicio)](Shell&) -> Feito { return feito(); }};
}

Plugin atualizador() {
  return {"atualizador", [](Shell&) -> Feito { return feito(); }};
}

Plugin processo() {
  return {"processo", [](Shell& s) -> Feito {
            s.registrar_operacao("app", "versao", [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().versao)); });
            s.registrar_operacao("app", "nome", [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().produto)); });
            s.registrar_operacao("app", "identificador",
                                 [&s](const Json&, RespostaDoShell r) { r(Json(s.contexto().identificador)); });
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
