// How the shell's answers to the page's script messages cross: as the reply's error text, its first character
// saying what follows (see Resposta in ponte.cpp for why), and the script that turns them back, run at the top
// of every page before the page's own scripts. Callers of postMessage see the same promises as ever: resolved
// with the answer's text (commands) or value (shell functions), rejected with an Error of the error's text.
#pragma once

#include <string>

namespace quorla::plataforma::gtk {

inline constexpr char marca_de_texto = '\x06';
inline constexpr char marca_de_valor = '\x07';
inline constexpr char marca_de_erro = '\x15';

inline std::string script_das_respostas() {
  return R"JS((() => {
  const manipuladores = window.webkit && window.webkit.messageHandlers;
  const algum = manipuladores && (manipuladores.quorla || manipuladores.quorla_shell || manipuladores.quorla_http);
  if (!algum) return;
  const prototipo = Object.getPrototypeOf(algum);
  const enviar = prototipo.postMessage;
  prototipo.postMessage = function (mensagem) {
    return enviar.call(this, mensagem).catch((e) => {
      const t = e && e.message;
      const marca = typeof t === "string" ? t.charCodeAt(0) : -1;
      if (marca === )JS" + std::to_string(int(marca_de_texto)) + R"JS() return t.slice(1);
      if (marca === )JS" + std::to_string(int(marca_de_valor)) + R"JS() return JSON.parse(t.slice(1));
      if (marca === )JS" + std::to_string(int(marca_de_erro)) + R"JS() throw new Error(t.slice(1));
      throw e;
    });
  };
})();)JS";
}

}  // namespace quorla::plataforma::gtk
