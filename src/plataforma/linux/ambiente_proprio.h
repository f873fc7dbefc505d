// Variables this process puts in its own environment for the libraries it starts (GTK, WebKit). They serve
// this process and the web processes WebKit starts from it; the programs it opens for the user, and its own
// next image after a restart, start without them and decide for themselves.
//
// Threading: definir() only while no other thread exists (setenv is unsafe beside a getenv elsewhere); the
// rest from any thread once start-up is over.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma::ambiente_proprio {

// Sets `nome` to `valor` unless the environment already has `nome` (a value the user chose wins). True when
// set here.
bool definir(const char* nome, const char* valor);

// The names definir() has set, in order.
const std::vector<std::string>& nomes();

// This process's environment ("NOME=valor") without the variables set here, for a program it starts.
std::vector<std::string> para_outro_programa();

// A launch context for opening files and addresses with the desktop's handlers, without the variables set here.
posse::Objeto<GAppLaunchContext> contexto_de_lancamento();

}  // namespace quorla::plataforma::ambiente_proprio
