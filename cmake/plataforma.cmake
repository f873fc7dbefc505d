# The platform layer (GTK 3 + WebKitGTK 4.1 and Linux desktop services) and the executable.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)

file(GLOB_RECURSE PLATAFORMA_FONTES CONFIGURE_DEPENDS src/plataforma/*.cpp)
add_library(quorla_plataforma STATIC ${PLATAFORMA_FONTES})
target_include_directories(quorla_plataforma PUBLIC src)
target_link_libraries(quorla_plataforma PUBLIC quorla_nucleo PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::SECRET
                      PkgConfig::DBUSMENU PkgConfig::BROTLI)
if(QUORLA_TESTES)
  target_compile_definitions(quorla_plataforma PUBLIC QUORLA_TESTES=1)
endif()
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
