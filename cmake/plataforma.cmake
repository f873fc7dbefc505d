# The platform layer (GTK 3 + WebKitGTK 4.1 and Linux desktop services) and the executable.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)  # update bundles
# Asking the X server whether an XEmbed tray is there (GDK has no call for another client's selection).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

pkg_check_modules(WEBKIT_EXTENSAO REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

file(GLOB_RECURSE PLATAFORMA_FONTES CONFIGURE_DEPENDS src/plataforma/*.cpp)
# The extension runs in the web process, not in the program.
list(FILTER PLATAFORMA_FONTES EXCLUDE REGEX ".*/src/plataforma/extensao_web/.*")
add_library(quorla_plataforma STATIC ${PLATAFORMA_FONTES})
target_include_directories(quorla_plataforma PUBLIC src)
target_link_libraries(quorla_plataforma PUBLIC quorla_nucleo PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::SECRET
                      PkgConfig::DBUSMENU PkgConfig::BROTLI PkgConfig::ARCHIVE PkgConfig::X11)
if(QUORLA_TESTES)
  target_compile_definitions(quorla_plataforma PUBLIC QUORLA_TESTES=1)
endif()

# The extension of the web process, in a folder of its own (WebKit loads every library in it): "extensoes"
# beside the executable in the build tree, lib/quorla/extensoes once installed.
include(GNUInstallDirs)
add_library(quorla_web MODULE src/plataforma/extensao_web/extensao.cpp src/plataforma/linux/alocador.cpp
                              src/plataforma/linux/processo_reservado.cpp)
target_include_directories(quorla_web PRIVATE src)
target_link_libraries(quorla_web PRIVATE PkgConfig::WEBKIT_EXTENSAO ${CMAKE_DL_LIBS})
set_target_properties(quorla_web PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/extensoes)
set(PASTA_DAS_EXTENSOES ${CMAKE_INSTALL_LIBDIR}/quorla/extensoes)
file(RELATIVE_PATH EXTENSOES_RELATIVAS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${PASTA_DAS_EXTENSOES})
target_compile_definitions(quorla_plataforma PRIVATE QUORLA_EXTENSOES_RELATIVAS="${EXTENSOES_RELATIVAS}")
if(QUORLA_DESENVOLVIMENTO)
  target_compile_definitions(quorla_plataforma PUBLIC QUORLA_DESENVOLVIMENTO=1)
endif()

# The generated configuration: config/ and the built page (dist/) turned into C++, each front-end file
# Brotli-compressed.
add_executable(gerar_contexto tools/gerar_contexto.cpp)
target_link_libraries(gerar_contexto PRIVATE PkgConfig::BROTLI nlohmann_json::nlohmann_json)
set(DIST ${CMAKE_SOURCE_DIR}/dist)
file(GLOB_RECURSE DIST_ARQUIVOS CONFIGURE_DEPENDS ${DIST}/*)
if(NOT DIST_ARQUIVOS)
  message(FATAL_ERROR "dist/ is empty: build the page first (scripts/construir does)")
endif()
file(GLOB ICONES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/icons/*.png)
set(CONTEXTO_CPP ${CMAKE_BINARY_DIR}/gerado/contexto_gerado.cpp)
add_custom_command(
  OUTPUT ${CONTEXTO_CPP}
  COMMAND gerar_contexto ${CMAKE_SOURCE_DIR}/config ${DIST} ${CONTEXTO_CPP}
  DEPENDS gerar_contexto ${DIST_ARQUIVOS} ${CMAKE_SOURCE_DIR}/config/quorla.json
          ${CMAKE_SOURCE_DIR}/config/permissoes/main.json ${ICONES}
  COMMENT "Embedding config/ and dist/")

add_executable(quorla_desktop src/programa/main.cpp src/programa/inicio.cpp ${CONTEXTO_CPP})
target_link_libraries(quorla_desktop PRIVATE quorla_plataforma)
add_dependencies(quorla_desktop quorla_web)

# What `cmake --install` and the Debian package put where.
include(cmake/instalacao.cmake)
