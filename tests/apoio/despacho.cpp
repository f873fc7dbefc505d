/*
 * Turns the dispatcher's callback into a plain return value: the responder fulfils a promise and
 * the calling thread blocks on its future until the answer comes.
 */
#include "apoio/despacho.h"

#include <future>

namespace quorla::testes {
namespace {
Resposta rodar(Contexto& ctx, std::string_view nome, Argumentos args) {
  // Shared, so the responder can be copied and can outlive this function.
  auto promessa = std::make_shared<std::promise<Saida>>();
  auto futuro = promessa->get_future();
  Resposta r;
  r.tratado = despachar_comando(ctx, nome, std::move(args), [promessa](Saida s) { promessa->set_value(std::move(s)); });
  // Leaves before futuro.get(), which would wait for an answer to a name that is not a command.
  if (!r.tratado) return r;
  Saida s = futuro.get();
  r.ok = s.ok();
  r.texto = s.ok() ? s->json : s.erro();
  return r;
}
}  // namespace

Resposta chamar(Contexto& ctx, std::string_view nome, std::string_view argumentos_json) {
  return rodar(ctx, nome, ArgumentosJson{std::string(argumentos_json)});
}

Resposta chamar_bruto(Contexto& ctx, std::string_view nome, CorpoBruto corpo) {
  return rodar(ctx, nome, std::move(corpo));
}

}  // namespace quorla::testes
