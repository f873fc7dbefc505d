#include "plataforma/gtk/shell_gtk.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "programa/eventos_janela.h"
#include "plataforma/gtk/aceleracao.h"
#include "plataforma/gtk/menu_de_contexto.h"
#include "plataforma/gtk/respostas_marcadas.h"
#include "plataforma/linux/ambiente_proprio.h"
#include "plataforma/linux/extensoes.h"
#include "plataforma/linux/reinicio.h"

namespace quorla::plataforma {

namespace {
// A script of the shell's own, run in the page before the page's scripts. A user script is a boxed type with
// its own reference count, not a GObject.
void adicionar_script(WebKitWebView* visao, const std::string& fonte) {
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
      webkit_user_script_new(fonte.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
      &webkit_user_script_unref);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(visao), script.get());
}

// The application icon in all its sizes, for the main window and the dialogs; the window manager and the task
// bar pick the size they draw (the window's _NET_WM_ICON).
void definir_icones(GtkWindow* janela, const std::vector<std::string_view>& icones) {
  std::vector<posse::Objeto<GdkPixbuf>> imagens;
  for (std::string_view png : icones) {
    g_autoptr(GdkPixbufLoader) leitor = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!leitor || !gdk_pixbuf_loader_write(leitor, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) ||
        !gdk_pixbuf_loader_close(leitor, nullptr))
      continue;  // an unreadable icon leaves only that size out
    if (GdkPixbuf* imagem = gdk_pixbuf_loader_get_pixbuf(leitor)) imagens.push_back(posse::referenciar(imagem));
  }
  GList* lista = nullptr;
  for (auto it = imagens.rbegin(); it != imagens.rend(); ++it) lista = g_list_prepend(lista, it->get());
  gtk_window_set_default_icon_list(lista);
  gtk_window_set_icon_list(janela, lista);
  g_list_free(lista);  // both calls took their own references
}
// The system's languages in enchant's form (pt_BR, en): encodings and modifiers dropped, "C" and "POSIX" left
// out, each once; pt_BR after them.
std::vector<std::string> idiomas_da_ortografia() {
  std::vector<std::string> idiomas;
  auto juntar = [&](std::string i) {
    if (i.empty() || i == "C" || i == "POSIX") return;
    if (std::find(idiomas.begin(), idiomas.end(), i) == idiomas.end()) idiomas.push_back(std::move(i));
  };
  for (const gchar* const* n = g_get_language_names(); *n; ++n) {
    std::string i = *n;
    i = i.substr(0, i.find_first_of(".@"));
    juntar(std::move(i));
  }
  juntar("pt_BR");
  return idiomas;
}

}  // namespace

Shell::Shell(ContextoGerado contexto, std::vector<std::string> argumentos, Estado& estado, GanchoDePreparo preparar,
             GanchoDeJanela janela, Despachante despachar)
    : contexto_(std::move(contexto)),
      argumentos_(std::move(argumentos)),
      estado_(estado),
      preparar_(std::move(preparar)),
      evento_da_janela_(std::move(janela)),
      despachar_(std::move(despachar)),
      cofre_(contexto_.servico_do_cofre) {
  for (size_t i = 1; i < argumentos_.size(); ++i) {
    if (argumentos_[i] == "--com-o-sistema") com_o_sistema_ = true;
#ifdef QUORLA_TESTES
    if (argumentos_[i] == "--automacao") automacao_ = true;
    constexpr std::string_view opcao_origem = "--origem-do-servico=";
    if (argumentos_[i].rfind(opcao_origem, 0) == 0) origem_do_servico_ = argumentos_[i].substr(opcao_origem.size());
    // Stands in for the open dialog's answer in end-to-end tests about what follows the choice.
    constexpr std::string_view opcao_escolhido = "--escolhido=";
    if (argumentos_[i].rfind(opcao_escolhido, 0) == 0) escolhas_.insert(argumentos_[i].substr(opcao_escolhido.size()));
#endif
  }
  g_set_prgname(contexto_.identificador.c_str());
  g_set_application_name(contexto_.produto.c_str());
  app_.reset(gtk_application_new(contexto_.identificador.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(&Shell::ao_ativar), this);
}

Shell::~Shell() = default;

int Shell::rodar(GanchoDoApp ao_evento_do_app) {
  evento_do_app_ = std::move(ao_evento_do_app);
  // The program's own arguments are not GApplication options.
  char* argv0 = argumentos_.empty() ? nullptr : argumentos_[0].data();
  char* argv[] = {argv0, nullptr};
  int status = g_application_run(G_APPLICATION(app_.get()), argv0 ? 1 : 0, argv);
  return status != 0 ? status : codigo_de_saida_;
}

void Shell::ao_ativar(GApplication*, gpointer dados) {
  auto* eu = static_cast<Shell*>(dados);
  if (eu->pronto_) {
    // A later activation is the reopen event.
    if (eu->evento_do_app_) eu->evento_do_app_(*eu, EventoDoApp::reabrir);
    return;
  }
  eu->pronto_ = true;
  for (auto& f : eu->servicos_.ao_iniciar) {
    auto r = f();
    if (!r) {
      std::cerr << "erro ao iniciar o Quorla: " << r.erro() << std::endl;
      std::exit(1);
    }
  }
  eu->criar_janela();
  if (eu->preparar_) {
    auto r = eu->preparar_(*eu);
    if (!r) {
      std::cerr << "falha na preparação do Quorla: " << r.erro() << std::endl;
      std::exit(1);
    }
  }
}

gboolean Shell::ao_clicar(GtkWidget*, GdkEventButton* e, gpointer d) {
  static_cast<Shell*>(d)->ultimo_clique_ = Clique{e->button, e->x_root, e->y_root, e->time};
  return FALSE;
}

void Shell::criar_janela() {
  const auto& cj = contexto_.janela;
  janela_ = GTK_WINDOW(gtk_application_window_new(app_.get()));
  gtk_window_set_title(janela_, cj.titulo.c_str());
  gtk_window_set_default_size(janela_, cj.largura, cj.altura);
  GdkGeometry g{};
  g.min_width = cj.largura_minima;
  g.min_height = cj.altura_minima;
  gtk_window_set_geometry_hints(janela_, nullptr, &g, GDK_HINT_MIN_SIZE);
  if (cj.centralizada) gtk_window_set_position(janela_, GTK_WIN_POS_CENTER);
  g_object_set_data_full(G_OBJECT(janela_), "rotulo", g_strdup(cj.rotulo.c_str()), g_free);
  definir_icones(janela_, contexto_.icones);

  // A close request is always cancelled here; the hook decides to hide or to quit.
  g_signal_connect(janela_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                     auto* eu = static_cast<Shell*>(d);
                     if (eu->evento_da_janela_) eu->evento_da_janela_(*eu, EventoDeJanela::pedido_de_fechar);
                     return TRUE;
                   }),
                   this);

  definir_atalhos();
  // The urgency asked for by new messages ends when the user comes to the window.
  g_signal_connect(janela_, "notify::is-active", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
                     if (gtk_window_is_active(GTK_WINDOW(o))) gtk_window_set_urgency_hint(GTK_WINDOW(o), FALSE);
                   }),
                   nullptr);

  WebKitWebContext* ctx = criar_contexto_web();
  auto* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorla", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorla_shell", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorla_http", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::quorla",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* r, gpointer d)
                                  -> gboolean {
                     static_cast<Shell*>(d)->receber_comando(v, r);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(ucm, "script-message-with-reply-received::quorla_shell",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* r, gpointer d)
                                  -> gboolean {
                     static_cast<Shell*>(d)->receber_do_shell(v, r, nullptr);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(ucm, "script-message-with-reply-received::quorla_http",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* r, gpointer d)
                                  -> gboolean {
                     static_cast<Shell*>(d)->receber_do_shell(v, r, "http");
                     return TRUE;
                   }),
                   this);

  visao_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm,
                                        "is-controlled-by-automation", automacao_ ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);
  g_object_unref(ctx);

  WebKitSettings* ajustes = webkit_web_view_get_settings(visao_);
  webkit_settings_set_enable_developer_extras(ajustes, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(ajustes, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(ajustes, FALSE);
  webkit_settings_set_hardware_acceleration_policy(ajustes, gtk::politica_de_aceleracao());

  g_signal_connect(visao_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* dec, WebKitPolicyDecisionType tipo,
                                  gpointer d) -> gboolean { return static_cast<Shell*>(d)->decidir(dec, tipo); }),
                   this);
  // No second window: new-window requests were already refused by the policy.
  g_signal_connect(visao_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(visao_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason motivo, gpointer) {
                     const char* por = motivo == WEBKIT_WEB_PROCESS_CRASHED                ? "falhou"
                                       : motivo == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "excedeu a memória"
                                                                                           : "foi encerrado";
                     std::cerr << "processo da página terminou (" << por << "); recarregando" << std::endl;
                     webkit_web_view_reload(v);
                   }),
                   nullptr);
  g_signal_connect(visao_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer)
                                  -> gboolean { return gtk::filtrar_menu_de_contexto(menu); }),
                   nullptr);
  g_signal_connect(visao_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     static_cast<Shell*>(d)->sair(0);
                   }),
                   this);

  // The drag regions: the shell's own script turns a primary press directly on a marked element into a
  // window move, and a double click into the maximise toggle.
  static const char* arraste = R"JS(
    document.addEventListener("mousedown", (e) => {
      if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute("data-regiao-de-arraste")) return;
      const op = e.detail >= 2 ? "alternar_maximizar" : "iniciar_arraste";
      window.webkit.messageHandlers.quorla_shell.postMessage(JSON.stringify({ plugin: "janela", op, args: {} }))
        .catch(() => {});
    }, true);
  )JS";
  adicionar_script(visao_, arraste);
  // Before the page's scripts: its calls' answers come marked (see respostas_marcadas.h).
  adicionar_script(visao_, gtk::script_das_respostas());
  // The page learns before its first frame whether its glass is drawn (see desenha_com_composicao).
  if (!gtk::desenha_com_composicao())
    adicionar_script(visao_, "document.documentElement.classList.add(\"sem-composicao\");");
#ifdef QUORLA_TESTES
  // Each test points its application at its own local service; the page reads this before its built-in origin.
  if (!origem_do_servico_.empty()) {
    adicionar_script(visao_, "window.quorlaOrigemDoServico = " + Json(origem_do_servico_).dump() + ";");
  }
#endif
  g_signal_connect(visao_, "button-press-event", G_CALLBACK(&Shell::ao_clicar), this);
  registrar_operacao("janela", "iniciar_arraste", [this](const Json&, RespostaDoShell r) {
    const auto& c = ultimo_clique_;
    if (c.botao == 1) gtk_window_begin_move_drag(janela_, static_cast<gint>(c.botao), static_cast<gint>(c.x), static_cast<gint>(c.y), c.tempo);
    r(Json(nullptr));
  });
  registrar_operacao("janela", "alternar_maximizar", [this](const Json&, RespostaDoShell r) {
    if (gtk_window_is_maximized(janela_)) gtk_window_unmaximize(janela_);
    else gtk_window_maximize(janela_);
    r(Json(nullptr));
  });

  registrar_operacao("janela", "anunciar", [this](const Json& args, RespostaDoShell r) {
    auto texto = args.is_object() ? args.find("texto") : args.end();
    if (!args.is_object() || texto == args.end() || !texto->is_string()) return r(falha("texto ausente"));
    anunciador_->anunciar(texto->get<std::string>());
    r(Json(nullptr));
  });

  // The web view sits in an overlay that also holds the announcements' invisible labels.
  GtkWidget* sobreposicao = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(sobreposicao), GTK_WIDGET(visao_));
  gtk_container_add(GTK_CONTAINER(janela_), sobreposicao);
  anunciador_ = std::make_unique<Anunciador>(GTK_OVERLAY(sobreposicao));
  gtk_widget_show(GTK_WIDGET(visao_));  // the window itself stays hidden until the setup hook shows it
  gtk_widget_show(sobreposicao);

#ifdef QUORLA_DESENVOLVIMENTO
  webkit_web_view_load_uri(visao_, contexto_.url_de_desenvolvimento.c_str());
#else
  webkit_web_view_load_uri(visao_, (std::string(origem) + "/" + contexto_.janela.pagina).c_str());
#endif
}

// The desktop's keys for the application menu's quit and the window's close: Ctrl+Q quits with code 0 and
// Ctrl+W is the close button (the close hook then hides, minimises or quits). The window's accelerators are
// looked up before the focused web view sees the key.
void Shell::definir_atalhos() {
  posse::Objeto<GSimpleAction> sair_acao(g_simple_action_new("sair", nullptr));
  g_signal_connect(sair_acao.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer d) {
                     static_cast<Shell*>(d)->sair(0);
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(sair_acao.get()));
  posse::Objeto<GSimpleAction> fechar(g_simple_action_new("fechar", nullptr));
  g_signal_connect(fechar.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer d) {
                     auto* eu = static_cast<Shell*>(d);
                     if (eu->evento_da_janela_) eu->evento_da_janela_(*eu, EventoDeJanela::pedido_de_fechar);
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(janela_), G_ACTION(fechar.get()));
  static const char* const ctrl_q[] = {"<Control>q", nullptr};
  static const char* const ctrl_w[] = {"<Control>w", nullptr};
  gtk_application_set_accels_for_action(app_.get(), "app.sair", ctrl_q);
  gtk_application_set_accels_for_action(app_.get(), "win.fechar", ctrl_w);
}

WebKitWebContext* Shell::criar_contexto_web() {
  auto base = pasta_base_de_dados();
  std::string pasta_web = base ? (*base / "webview").string() : std::string();
  WebKitWebsiteDataManager* dados =
      pasta_web.empty() ? webkit_website_data_manager_new(nullptr)
                        : webkit_website_data_manager_new("base-data-directory", pasta_web.c_str(),
                                                          "base-cache-directory", (pasta_web + "/cache").c_str(),
                                                          nullptr);
  auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dados, nullptr));
  g_object_unref(dados);
  webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Spelling in the page's editable fields (those that do not turn it off), with the guesses in the context
  // menu: the user's languages, and Brazilian Portuguese, the language the program is written in. WebKit asks
  // enchant for each one and leaves out those with no dictionary installed.
  webkit_web_context_set_spell_checking_enabled(ctx, TRUE);
  {
    auto idiomas = idiomas_da_ortografia();
    std::vector<const char*> lista;
    for (const auto& i : idiomas) lista.push_back(i.c_str());
    lista.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(ctx, lista.data());
  }
  // The web process decodes what other people send (photos, stickers, link cards): it runs in WebKit's
  // bubblewrap sandbox with its seccomp filter, seeing none of the user's files. The extension folder is added
  // to it below; the custom schemes are served from this process and need nothing inside.
  webkit_web_context_set_sandbox_enabled(ctx, TRUE);
  // Without its folder the web process runs as it would, only with its allocator's default passes.
  if (auto pasta = pasta_das_extensoes(executavel_instalado(), QUORLA_EXTENSOES_RELATIVAS)) {
    webkit_web_context_set_web_extensions_directory(ctx, pasta->c_str());
    // Seen inside the sandbox (read-only) only when named: outside /usr, as in a build tree, it would not be.
    webkit_web_context_add_path_to_sandbox(ctx, pasta->c_str(), TRUE);
  }

  auto registrar = [&](const char* esquema, void (Shell::*servir)(WebKitURISchemeRequest*)) {
    struct Alvo {
      Shell* eu;
      void (Shell::*servir)(WebKitURISchemeRequest*);
    };
    auto* alvo = g_new(Alvo, 1);
    alvo->eu = this;
    alvo->servir = servir;
    webkit_web_context_register_uri_scheme(
        ctx, esquema,
        [](WebKitURISchemeRequest* pedido, gpointer d) {
          auto* a = static_cast<Alvo*>(d);
          (a->eu->*(a->servir))(pedido);
        },
        alvo, g_free);
  };
  registrar("app", &Shell::servir_app);
  registrar("ipc", &Shell::servir_ipc);
  registrar("asset", &Shell::servir_asset);
  WebKitSecurityManager* seg = webkit_web_context_get_security_manager(ctx);
  for (const char* e : {"app", "ipc", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(seg, e);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, e);
  }

#ifdef QUORLA_TESTES
  if (automacao_) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* sessao, gpointer d) {
                       auto* eu = static_cast<Shell*>(d);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "quorla_desktop");
                       webkit_application_info_set_version(info, 0, 3, 0);
                       webkit_automation_session_set_application_info(sessao, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(sessao, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                          return static_cast<Shell*>(d)->visao_;
                                        }),
                                        eu);
                     }),
                     this);
  }
#endif
  return ctx;
}

bool Shell::pagina_local() const {
  if (visao_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(visao_);
  if (uri == nullptr) return false;
  std::string_view u(uri);
#ifdef QUORLA_DESENVOLVIMENTO
  if (u.rfind(contexto_.url_de_desenvolvimento, 0) == 0) return true;
#endif
  return u.rfind(std::string(origem) + "/", 0) == 0;
}

bool Shell::decidir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;  // default handling
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decisao);
  WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* pedido = webkit_navigation_action_get_request(acao);
  std::string uri = webkit_uri_request_get_uri(pedido);
  bool local = uri.rfind(std::string(origem) + "/", 0) == 0;
#ifdef QUORLA_DESENVOLVIMENTO
  if (uri.rfind(contexto_.url_de_desenvolvimento, 0) == 0) local = true;
#endif
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && local) {
    webkit_policy_decision_use(decisao);
    return true;
  }
  webkit_policy_decision_ignore(decisao);
  // Links the user follows away from the application go to the system's opener, within its scope.
  bool clique = webkit_navigation_action_get_navigation_type(acao) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (clique && webkit_navigation_action_is_user_gesture(acao)) {
    auto it = contexto_.permissoes.escopos_de_url.find("abridor");
    if (it != contexto_.permissoes.escopos_de_url.end() && url_no_escopo(uri, it->second)) {
      posse::Erro erro;
      GError* e = nullptr;
      if (!g_app_info_launch_default_for_uri(uri.c_str(), ambiente_proprio::contexto_de_lancamento().get(), &e))
        erro.reset(e);
    }
  }
  return true;
}

void Shell::mostrar_janela_principal() {
  if (janela_ == nullptr) return;
  gtk_widget_show(GTK_WIDGET(janela_));
  gtk_window_deiconify(janela_);
  gtk_window_present(janela_);
}

void Shell::esconder_janela_principal() {
  if (janela_ != nullptr) gtk_widget_hide(GTK_WIDGET(janela_));
}

void Shell::minimizar_janela_principal() {
  if (janela_ == nullptr) return;
  // Iconified before it is mapped, a hidden window appears minimised (its initial state is iconic).
  gtk_window_iconify(janela_);
  gtk_widget_show(GTK_WIDGET(janela_));
}

void Shell::avisar_a_pagina(const std::string& evento, const Json& detalhe) {
  if (visao_ == nullptr || !pagina_local()) return;
  const std::string script = "window.dispatchEvent(new CustomEvent(" + Json(evento).dump() + ", {detail: " +
                             detalhe.dump() + "}));";
  webkit_web_view_evaluate_javascript(visao_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Shell::sair(int codigo) {
  codigo_de_saida_ = codigo;
  g_application_quit(G_APPLICATION(app_.get()));
}

Feito Shell::criar_bandeja(AcoesDaBandeja acoes) {
  auto b = Bandeja::criar({std::move(acoes.ao_clicar), std::move(acoes.ao_item_do_menu)});
  if (!b) return b.falha();
  bandeja_ = std::move(*b);
  return feito();
}

Feito Shell::definir_bandeja_visivel(bool visivel) {
  return bandeja_ ? bandeja_->definir_visivel(visivel) : feito();
}

bool Shell::bandeja_aparece() { return bandeja_ && bandeja_->aparece(); }

void Shell::definir_selo(int64_t total) {
  // Unread messages that arrived while the window is not in front wait unseen: the window asks for the user's
  // attention (the task bar marks it) until it gets the focus or nothing is left unread.
  if (janela_ != nullptr) {
    if (total <= 0) gtk_window_set_urgency_hint(janela_, FALSE);
    else if (total > ultimo_total_ && !gtk_window_is_active(janela_)) gtk_window_set_urgency_hint(janela_, TRUE);
  }
  ultimo_total_ = total;
  selo_.definir(total);
  if (bandeja_) bandeja_->definir_dica(texto_da_dica(total));
}

Resultado<std::filesystem::path> Shell::pasta_base_de_dados() {
  const char* base = g_get_user_data_dir();
  if (base == nullptr || *base == '\0') return falha("pasta de dados do usuário desconhecida");
  return std::filesystem::path(base) / contexto_.identificador;
}

std::filesystem::path Shell::pasta_de_downloads() {
  if (servicos_.pasta_de_downloads) return servicos_.pasta_de_downloads();
  const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (d != nullptr && *d != '\0') return d;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

Resultado<bool> Shell::inicio_automatico_ligado() {
  if (!servicos_.inicio_automatico_ligado) return falha("início automático indisponível");
  return servicos_.inicio_automatico_ligado();
}

Feito Shell::definir_inicio_automatico(bool ligar) {
  if (!servicos_.definir_inicio_automatico) return falha("início automático indisponível");
  return servicos_.definir_inicio_automatico(ligar);
}

Feito Shell::abrir_com_o_sistema(const std::filesystem::path& arquivo) {
  if (servicos_.abrir_arquivo) return servicos_.abrir_arquivo(arquivo);
  return falha("abridor indisponível");
}

Feito Shell::mostrar_na_pasta(const std::filesystem::path& item) {
  if (servicos_.revelar) return servicos_.revelar(item);
  return falha("abridor indisponível");
}

bool Shell::escolhido_pelo_usuario(const std::filesystem::path& arquivo) {
  std::lock_guard g(escolhas_mutex_);
  return escolhas_.contains(arquivo);
}

void Shell::registrar_escolha(const std::filesystem::path& arquivo) {
  std::lock_guard g(escolhas_mutex_);
  escolhas_.insert(arquivo);
}

Resultado<std::optional<std::string>> Shell::cofre_ler(const std::string& nome) { return cofre_.ler(nome); }

Feito Shell::cofre_gravar(const std::string& nome, const std::string& valor) { return cofre_.gravar(nome, valor); }

Feito Shell::cofre_apagar(const std::string& nome) { return cofre_.apagar(nome); }

void Shell::registrar_operacao(const std::string& plugin, const std::string& operacao, OperacaoDoShell op) {
  operacoes_[plugin + "." + operacao] = std::move(op);
}

}  // namespace quorla::plataforma
