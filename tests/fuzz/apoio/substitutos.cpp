// Stand-ins, linked with --wrap, for the two bodies that take any path on disk from the page: by the time
// they are called the dispatcher has read and checked their arguments, which is what the target is after.
#include "midia/comandos.h"

namespace quorla::comandos {

#define QUORLA_SUBSTITUTO(simbolo) __asm__("__wrap_" simbolo)

Saida salvar_arquivo_substituto(const std::optional<std::string>&, const std::optional<std::string>&,
                                const std::string&)
    QUORLA_SUBSTITUTO("_ZN6quorla8comandos14salvar_arquivoERKSt8optionalINSt7__cxx1112basic_stringIcSt11char_"
                      "traitsIcESaIcEEEESA_RKS7_");
Saida salvar_arquivo_substituto(const std::optional<std::string>&, const std::optional<std::string>&,
                                const std::string&) {
  return Resposta::nulo();
}

Saida midia_preparar_substituto(Aplicativo&, Estado&, const std::string&, const std::string&, const std::string&,
                                uint64_t)
    QUORLA_SUBSTITUTO("_ZN6quorla8comandos14midia_prepararERNS_10plataforma10AplicativoERNS_6EstadoERKNSt7__cxx11"
                      "12basic_stringIcSt11char_traitsIcESaIcEEESD_SD_m");
Saida midia_preparar_substituto(Aplicativo&, Estado&, const std::string&, const std::string&, const std::string&,
                                uint64_t) {
  return Resposta(Json(0));
}

}  // namespace quorla::comandos
