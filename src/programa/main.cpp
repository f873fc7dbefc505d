/*
 * Hands the command line to iniciar_app, which never returns here.
 */
#include "programa/inicio.h"

int main(int argc, char** argv) { quorla::iniciar_app(argc, argv); }
