# One GoogleTest executable per subsystem folder under tests/ (tests/base, tests/banco, ...); tests/apoio holds
# what they share.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB APOIO_FONTES CONFIGURE_DEPENDS tests/apoio/*.cpp)
add_library(quorla_apoio_testes STATIC ${APOIO_FONTES} tests/apoio/vazio.cpp)
target_include_directories(quorla_apoio_testes PUBLIC tests src)
target_link_libraries(quorla_apoio_testes PUBLIC quorla_nucleo GTest::gtest GTest::gmock)

set(SUBSISTEMAS base programa banco midia)
if(NOT QUORLA_SO_NUCLEO)
  list(APPEND SUBSISTEMAS plataforma)  # needs the platform layer
endif()
foreach(subsistema ${SUBSISTEMAS})
  file(GLOB FONTES CONFIGURE_DEPENDS tests/${subsistema}/*.cpp)
  if(FONTES)
    add_executable(testes_${subsistema} ${FONTES})
    target_link_libraries(testes_${subsistema} PRIVATE quorla_apoio_testes GTest::gtest_main)
    if(subsistema STREQUAL "plataforma")
      target_link_libraries(testes_${subsistema} PRIVATE quorla_plataforma)
    endif()
    target_compile_definitions(testes_${subsistema} PRIVATE QUORLA_RAIZ="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(testes_${subsistema} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endforeach()

if(TARGET testes_plataforma)
  # A program that installs a new file over itself and restarts, run by the restart test.
  add_executable(auxiliar_reinicio tests/plataforma/auxiliar/reinicio.cpp)
  target_link_libraries(auxiliar_reinicio PRIVATE quorla_plataforma)
  add_dependencies(testes_plataforma auxiliar_reinicio)
  target_compile_definitions(testes_plataforma PRIVATE QUORLA_AUXILIAR_REINICIO="$<TARGET_FILE:auxiliar_reinicio>")
endif()

# Benchmarks measure the plain build only.
if(NOT QUORLA_SANITIZADORES)
  file(GLOB BENCH_FONTES CONFIGURE_DEPENDS bench/*.cpp)
endif()
foreach(fonte ${BENCH_FONTES})
  get_filename_component(nome ${fonte} NAME_WE)
  add_executable(bench_${nome} ${fonte})
  target_link_libraries(bench_${nome} PRIVATE quorla_apoio_testes)
endforeach()
