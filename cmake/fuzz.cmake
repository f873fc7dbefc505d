# One libFuzzer executable per reader of outside input: tests/fuzz/<alvo>.cpp becomes fuzz_<alvo>, its seeds
# in tests/fuzz/sementes/<alvo>/ and its dictionary, when the format has keywords, in tests/fuzz/<alvo>.dict.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUORLA_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

file(GLOB ALVOS CONFIGURE_DEPENDS tests/fuzz/*.cpp)
foreach(fonte ${ALVOS})
  get_filename_component(nome ${fonte} NAME_WE)
  add_executable(fuzz_${nome} ${fonte})
  target_include_directories(fuzz_${nome} PRIVATE tests)
  target_link_libraries(fuzz_${nome} PRIVATE quorla_nucleo)
  target_link_options(fuzz_${nome} PRIVATE -fsanitize=fuzzer)
endforeach()

# The dispatcher's target runs the real bodies against the shell stand-in of the unit tests.
target_sources(fuzz_despachante PRIVATE tests/apoio/app_de_teste.cpp tests/apoio/despacho.cpp
                                        tests/fuzz/apoio/substitutos.cpp)
target_link_options(fuzz_despachante PRIVATE
  -Wl,--wrap=_ZN6quorla8comandos14salvar_arquivoERKSt8optionalINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEESA_RKS7_
  -Wl,--wrap=_ZN6quorla8comandos14midia_prepararERNS_10plataforma10AplicativoERNS_6EstadoERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESD_SD_m)
