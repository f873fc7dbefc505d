// The GTK 3 / WebKitGTK shell: the GtkApplication, window "main" with its web view, the custom schemes
// ("app" for the embedded page, "ipc" for commands with a raw body, "asset" for cached media), the command
// bridge and the channel of shell functions, and the implementation of the application handle.
//
// Threading: everything here runs on the main thread (the GLib main context) except the methods of
// Aplicativo marked "any thread" and the responders, which hop to the main thread themselves.
#pragma once

#include <mutex>
#include <set>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "plataforma/gtk/anunciador.h"
#include "plataforma/linux/posse_glib.h"
#include "plataforma/linux/bandeja.h"
#include "plataforma/linux/cofre_secreto.h"
#include "plataforma/linux/selo_do_lancador.h"
#include "porta/shell.h"

namespace quorla::plataforma {

// One answer of a shell function: a JSON value or a failure text. Callable from any thread.
using RespostaDoShell = std::function<void(Resultado<Json>)>;
using OperacaoDoShell = std::function<void(const Json& argumentos, RespostaDoShell responder)>;

class Shell final : public Aplicativo, public Executavel {
 public:
  Shell(ContextoGerado contexto, std::vector<std::string> argumentos, Estado& estado, GanchoDePreparo preparar,
        GanchoDeJanela janela, Despachante despachar);
  ~Shell() override;

  // Executavel
  int rodar(GanchoDoApp ao_evento_do_app) override;

  // Aplicativo
  void mostrar_janela_principal() override;
  void esconder_janela_principal() override;
  void minimizar_janela_principal() override;
  void sair(int codigo) override;
  Feito criar_bandeja(AcoesDaBandeja acoes) override;
  Feito definir_bandeja_visivel(bool visivel) override;
  bool bandeja_aparece() override;
  void definir_selo(int64_t total) override;
  Resultado<std::filesystem::path> pasta_base_de_dados() override;
  std::filesystem::path pasta_de_downloads() override;
  Resultado<bool> inicio_automatico_ligado() override;
  Feito definir_inicio_automatico(bool ligar) override;
  bool iniciado_com_o_sistema() const override { return com_o_sistema_; }
  Feito abrir_com_o_sistema(const std::filesystem::path& arquivo) override;
  Feito mostrar_na_pasta(const std::filesystem::path& item) override;
  bool escolhido_pelo_usuario(const std::filesystem::path& arquivo) override;
  // The open dialog's answer: files the user chose, which the core may then read.
  void registrar_escolha(const std::filesystem::path& arquivo);
  Resultado<std::optional<std::string>> cofre_ler(const std::string& nome) override;
  Feito cofre_gravar(const std::string& nome, const std::string& valor) override;
  Feito cofre_apagar(const std::string& nome) override;

  // For plugins, while the application is built.
  const ContextoGerado& contexto() const { return contexto_; }
  const std::vector<std::string>& argumentos() const { return argumentos_; }
  void registrar_operacao(const std::string& plugin, const std::string& operacao, OperacaoDoShell op);
  // Extension points filled by the plugins and modules that own these services.
  struct Servicos {
    std::function<Resultado<bool>()> inicio_automatico_ligado;
    std::function<Feito(bool)> definir_inicio_automatico;
    std::function<Feito(const std::filesystem::path&)> abrir_arquivo;
    std::function<Feito(const std::filesystem::path&)> revelar;
    std::function<std::filesystem::path()> pasta_de_downloads;
    // Run when the event loop is ready, before the setup hook (e.g. to start a listener).
    std::vector<std::function<Feito()>> ao_iniciar;
  };
  Servicos& servicos() { return servicos_; }
  // Keeps an object alive as long as the shell (plugins' listeners and services).
  void guardar(std::shared_ptr<void> objeto) { posses_.push_back(std::move(objeto)); }
  // Fires a DOM event `evento` on the page's window with `detalhe` as its detail.
  void avisar_a_pagina(const std::string& evento, const Json& detalhe);
  GtkWindow* janela() const { return janela_; }
  WebKitWebView* visao() const { return visao_; }

  // The origin of the application's own pages.
  static constexpr const char* origem = "app://localhost";

 private:
  std::mutex escolhas_mutex_;
  std::set<std::filesystem::path> escolhas_;

  static void ao_ativar(GApplication*, gpointer eu);
  static gboolean ao_clicar(GtkWidget*, GdkEventButton* e, gpointer eu);
  void criar_janela();
  void definir_atalhos();
  WebKitWebContext* criar_contexto_web();
  void servir_app(WebKitURISchemeRequest* pedido);
  void servir_asset(WebKitURISchemeRequest* pedido);
  void servir_ipc(WebKitURISchemeRequest* pedido);
  void receber_comando(JSCValue* valor, WebKitScriptMessageReply* resposta);
  // `plugin`: the plugin of a channel of its own ("quorla_http"), else empty (named in the message).
  void receber_do_shell(JSCValue* valor, WebKitScriptMessageReply* resposta, const char* plugin);
  bool decidir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo);
  bool pagina_local() const;

  ContextoGerado contexto_;
  std::vector<std::string> argumentos_;
  Estado& estado_;
  GanchoDePreparo preparar_;
  GanchoDeJanela evento_da_janela_;
  Despachante despachar_;
  GanchoDoApp evento_do_app_;
  Servicos servicos_;
  std::map<std::string, OperacaoDoShell> operacoes_;  // "plugin.operacao"
  std::vector<std::shared_ptr<void>> posses_;
  std::unique_ptr<Bandeja> bandeja_;
  SeloDoLancador selo_;
  CofreSecreto cofre_;

  struct Clique {
    guint botao = 0;
    double x = 0, y = 0;
    guint32 tempo = 0;
  } ultimo_clique_;  // the last button press on the page, for window drags
  int64_t ultimo_total_ = 0;  // the unread total of the last badge
  bool com_o_sistema_ = false;
  bool automacao_ = false;
  std::string origem_do_servico_;  // test builds: the service origin handed to the page
  bool pronto_ = false;
  int codigo_de_saida_ = 0;
  posse::Objeto<GtkApplication> app_;
  GtkWindow* janela_ = nullptr;        // owned by GTK (the application keeps it)
  WebKitWebView* visao_ = nullptr;     // owned by the window
  std::unique_ptr<Anunciador> anunciador_;  // over the web view, in the window
};

}  // namespace quorla::plataforma
