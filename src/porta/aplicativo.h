// The application handle: what the core may ask of the desktop shell.
//
// The core owns this interface and sees nothing else of the shell; src/plataforma implements it, gtk/ with
// GTK/WebKitGTK and linux/ with the Linux services (secret store, autostart). Methods are called on the main
// thread unless marked otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla::plataforma {

class Aplicativo {
 public:
  virtual ~Aplicativo() = default;

  // Window "main": show, unminimise and focus; failures are ignored.
  virtual void mostrar_janela_principal() = 0;
  virtual void esconder_janela_principal() = 0;
  // Iconifies window "main", showing it minimised when it was hidden; failures are ignored.
  virtual void minimizar_janela_principal() = 0;
  // Asks the event loop to end with this exit code.
  virtual void sair(int codigo) = 0;

  // Builds the tray icon "principal" (not yet visible) with its left-click and menu handlers, which run on
  // the main thread. Failures are reported: they matter while the tray is first built.
  struct AcoesDaBandeja {
    std::function<void()> ao_clicar;
    std::function<void(std::string_view id)> ao_item_do_menu;
  };
  virtual Feito criar_bandeja(AcoesDaBandeja acoes) = 0;
  // Tray icon visibility (nothing happens while there is no tray). Failures are reported.
  virtual Feito definir_bandeja_visivel(bool visivel) = 0;
  // True when the tray icon is switched on and the desktop has a tray that can show it.
  virtual bool bandeja_aparece() = 0;
  // Badge and tray tooltip for an unread total; failures are ignored.
  virtual void definir_selo(int64_t total) = 0;

  // The per-user data folder named by the application identifier, not yet created (any thread).
  virtual Resultado<std::filesystem::path> pasta_base_de_dados() = 0;
  // The user's download folder (any thread).
  virtual std::filesystem::path pasta_de_downloads() = 0;

  // Launch at login.
  virtual Resultado<bool> inicio_automatico_ligado() = 0;
  virtual Feito definir_inicio_automatico(bool ligar) = 0;
  // True when this process was started with "--com-o-sistema".
  virtual bool iniciado_com_o_sistema() const = 0;

  // Opener: a local file with the desktop's default application; reveal an item in the file manager.
  // Any thread.
  virtual Feito abrir_com_o_sistema(const std::filesystem::path& arquivo) = 0;
  virtual Feito mostrar_na_pasta(const std::filesystem::path& item) = 0;

  // Whether the user chose this file in the open dialog during this run: the page may hand the core only such
  // paths to read, never any file it names. Any thread.
  virtual bool escolhido_pelo_usuario(const std::filesystem::path& arquivo) = 0;

  // Secret store: a missing entry is no error. Failures keep the store's own words. Any thread: a call may
  // wait for the desktop's unlock prompt, so the commands run them off the main thread.
  virtual Resultado<std::optional<std::string>> cofre_ler(const std::string& nome) = 0;
  virtual Feito cofre_gravar(const std::string& nome, const std::string& valor) = 0;
  virtual Feito cofre_apagar(const std::string& nome) = 0;
};

}  // namespace quorla::plataforma
