# The platform layer (GTK 3 + WebKitGTK 4.1 and Linux desktop services) and the executable.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)

pkg_check_modules(WEBKIT_EXTENSAO REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

file(GLOB_RECURSE PLATAFORMA_FONTES CONFIGURE_DEPENDS src/plataforma/*.cpp)
# The extension runs in the web process, not in the program.
list(FILTER PLATAFORMA_FONTES EXCLUDE REGEX ".*/src/plataforma/extensao_web/.*")
add_library(quorla_plataforma STATIC ${PLATAFORMA_FONTES})
target_include_directories(quorla_plataforma PUBLIC src)
target_link_libraries(quorla_plataforma PUBLIC quorla_nucleo PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::SECRET
                      PkgConfig::DBUSMENU PkgConfig::BROTLI)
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

add_executable(quorla_desktop src/lib/main.cpp src/lib/inicio.cpp ${CONTEXTO_CPP})
target_link_libraries(quorla_desktop PRIVATE quorla_plataforma)
add_dependencies(quorla_desktop quorla_web)

# `cmake --install`: the executable, the extension of its web process, its desktop entry (named by the
# application identifier, which is also the window's WM_CLASS instance; GTK names the class after the
# executable, with a capital first letter) and the icons in the hicolor theme.
file(READ ${CMAKE_SOURCE_DIR}/config/quorla.json CONFIGURACAO_JSON)
string(JSON PRODUTO GET "${CONFIGURACAO_JSON}" produto)
string(JSON IDENTIFICADOR GET "${CONFIGURACAO_JSON}" identificador)
string(JSON DESCRICAO GET "${CONFIGURACAO_JSON}" pacote descricao)
string(SUBSTRING quorla_desktop 0 1 PRIMEIRA)
string(SUBSTRING quorla_desktop 1 -1 RESTO)
string(TOUPPER ${PRIMEIRA} PRIMEIRA)
set(CLASSE_DA_JANELA ${PRIMEIRA}${RESTO})
configure_file(config/quorla.desktop.in ${CMAKE_BINARY_DIR}/${IDENTIFICADOR}.desktop @ONLY)
install(TARGETS quorla_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorla_web LIBRARY DESTINATION ${PASTA_DAS_EXTENSOES})
install(FILES ${CMAKE_BINARY_DIR}/${IDENTIFICADOR}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(par "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET par 0 arquivo)
  list(GET par 1 tamanho)
  install(FILES config/icons/${arquivo} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${tamanho}/apps
          RENAME ${IDENTIFICADOR}.png)
endforeach()
