#include "programa/despachante.h"

#include <array>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "banco/comandos.h"
#include "programa/argumentos.h"
#include "programa/comandos_app.h"
#include "midia/comandos.h"

namespace quorla {
namespace {

using plataforma::Aplicativo;

// One call in flight: the context, the name and what the page sent.
struct Chamada {
  Contexto& ctx;
  std::string_view nome;
  const Argumentos& argumentos;
  // The arguments as read, kept until the answer has gone out: a page of 500 conversations takes milliseconds
  // to free, which the page need not wait for.
  std::shared_ptr<void> lidos = nullptr;
};

template <class P>
constexpr bool injetado = std::is_same_v<std::decay_t<P>, Aplicativo> || std::is_same_v<std::decay_t<P>, Estado> ||
                          std::is_same_v<std::decay_t<P>, Argumentos>;

template <class P>
constexpr bool usa_repetidas_de() {
  if constexpr (injetado<P>) return false;
  else return argumentos::Leitor<std::decay_t<P>>::usa_repetidas;
}

template <class F>
struct Assinatura;
template <class... P>
struct Assinatura<Saida (*)(P...)> {
  using Parametros = std::tuple<P...>;
  static constexpr size_t n = sizeof...(P);
  // How many of the page's keys the command reads.
  static constexpr size_t chaves = (0 + ... + (injetado<P> ? 0 : 1));
  // Whether any of its readers looks at keys given twice.
  static constexpr bool usa_repetidas = (false || ... || usa_repetidas_de<P>());
  // The key index of parameter I (injected parameters consume none).
  template <size_t I>
  static constexpr size_t chave_de() {
    size_t k = 0;
    size_t i = 0;
    ((i++ < I && !injetado<P> ? ++k : k), ...);
    return k;
  }
};

template <class P>
using Guardado = std::conditional_t<injetado<P>, std::monostate, std::optional<std::decay_t<P>>>;

template <auto Corpo, size_t... I>
Saida executar_com(Chamada& ch, const std::array<std::string_view, Assinatura<decltype(Corpo)>::chaves>& chaves,
                   std::index_sequence<I...>) {
  using A = Assinatura<decltype(Corpo)>;
  using Parametros = typename A::Parametros;
  constexpr bool le_chaves = A::chaves > 0;

  // The page's arguments, parsed once when the command reads any.
  argumentos::Objeto objeto;
  if constexpr (le_chaves) {
    const auto* json = std::get_if<ArgumentosJson>(&ch.argumentos);
    if (json == nullptr) {
      return falha(argumentos::texto_invalido(ch.nome, chaves[0], "esperados argumentos JSON, chegou um corpo bruto"));
    }
    auto o = argumentos::ler_objeto(json->texto, A::usa_repetidas);
    if (!o) return falha(argumentos::texto_invalido(ch.nome, chaves[0], o.erro()));
    objeto = std::move(*o);
  }

  std::tuple<Guardado<std::tuple_element_t<I, Parametros>>...> lidos;
  std::optional<std::string> rejeicao;

  // Reads parameter J; answers false (with the rejection) at the first missing or ill-typed argument.
  auto ler = [&]<size_t J>(std::integral_constant<size_t, J>) -> bool {
    using P = std::tuple_element_t<J, Parametros>;
    if constexpr (injetado<P>) {
      return true;
    } else {
      using T = std::decay_t<P>;
      using L = argumentos::Leitor<T>;
      const std::string_view chave = chaves[A::template chave_de<J>()];
      const std::string k(chave);
      auto it = objeto.valores.find(k);
      if (it == objeto.valores.end()) {
        if constexpr (L::opcional) {
          std::get<J>(lidos) = T{};
          return true;
        } else {
          rejeicao = argumentos::texto_ausente(ch.nome, chave);
          return false;
        }
      }
      static const std::set<std::string> nenhuma;
      auto rep = objeto.repetidas.find(k);
      // Each key is read once: its value may move into the argument.
      auto v = L::ler(std::move(*it), rep == objeto.repetidas.end() ? nenhuma : rep->second);
      if (!v) {
        rejeicao = argumentos::texto_invalido(ch.nome, chave, v.erro());
        return false;
      }
      std::get<J>(lidos) = std::move(*v);
      return true;
    }
  };
  if (!(ler(std::integral_constant<size_t, I>{}) && ...)) return falha(*rejeicao);

  auto arg = [&]<size_t J>(std::integral_constant<size_t, J>) -> decltype(auto) {
    using P = std::tuple_element_t<J, Parametros>;
    using T = std::decay_t<P>;
    if constexpr (std::is_same_v<T, Aplicativo>) {
      return (ch.ctx.app);
    } else if constexpr (std::is_same_v<T, Estado>) {
      return (ch.ctx.estado);
    } else if constexpr (std::is_same_v<T, Argumentos>) {
      return (ch.argumentos);
    } else {
      return (*std::get<J>(lidos));
    }
  };
  Saida saida = Corpo(arg(std::integral_constant<size_t, I>{})...);
  if constexpr (le_chaves) {
    ch.lidos = std::make_shared<std::pair<argumentos::Objeto, decltype(lidos)>>(std::move(objeto), std::move(lidos));
  }
  return saida;
}

using Executor = Saida (*)(Chamada&);

struct Entrada {
  std::string_view nome;
  Execucao execucao;
  Executor executar;
};

// Binds a body to its argument keys, checked against its signature at compile time.
template <auto Corpo, class... K>
constexpr Entrada entrada(std::string_view nome, Execucao execucao, K... chaves) {
  static_assert(sizeof...(K) == Assinatura<decltype(Corpo)>::chaves, "keys must match the body's parameters");
  return Entrada{nome, execucao, [](Chamada& ch) -> Saida {
                   static constexpr std::array<std::string_view, sizeof...(K)> ks = {K{}...};
                   return executar_com<Corpo>(ch, ks, std::make_index_sequence<Assinatura<decltype(Corpo)>::n>{});
                 }};
}

// Compile-time key names: entrada<...>("nome", ..., C<"chave">{}, ...).
template <size_t N>
struct Literal {
  char s[N];
  constexpr Literal(const char (&t)[N]) {  // NOLINT
    for (size_t i = 0; i < N; ++i) s[i] = t[i];
  }
};
template <Literal L>
struct C {
  constexpr operator std::string_view() const { return {L.s, sizeof(L.s) - 1}; }  // NOLINT
};

constexpr auto S = Execucao::sincrona;
constexpr auto T = Execucao::tarefa;
constexpr auto F = Execucao::em_fila;
constexpr auto O = Execucao::em_ordem;
namespace k = comandos;

// The 47 commands, with their argument keys in table order.
const std::array<Entrada, 47> tabela = {{
    // Application core
    entrada<&k::selo>("selo", S, C<"total">{}),
    entrada<&k::sair_do_app>("sair_do_app", S),
    entrada<&k::preferencias>("preferencias", S),
    entrada<&k::gravar_preferencias>("gravar_preferencias", S, C<"prefs">{}),
    entrada<&k::abre_com_o_sistema>("abre_com_o_sistema", S),
    entrada<&k::definir_abrir_com_o_sistema>("definir_abrir_com_o_sistema", S, C<"ligar">{}),
    entrada<&k::cofre_ler>("cofre_ler", F, C<"nome">{}),
    entrada<&k::cofre_gravar>("cofre_gravar", F, C<"nome">{}, C<"valor">{}),
    entrada<&k::cofre_apagar>("cofre_apagar", F, C<"nome">{}),
    entrada<&k::nova_chave_historico>("nova_chave_historico", S),
    entrada<&k::aparelho>("aparelho", S),
    // Local store
    entrada<&k::banco_abrir>("banco_abrir", S, C<"usuario">{}),
    entrada<&k::banco_apagar>("banco_apagar", S, C<"usuario">{}),
    entrada<&k::estado_ler>("estado_ler", S, C<"chave">{}),
    // Behind the sync pages sent before it (see `ingerir`): the cursor's write waits for their writes, not the
    // main thread for the store.
    entrada<&k::estado_gravar>("estado_gravar", O, C<"chave">{}, C<"valor">{}),
    entrada<&k::usuarios>("usuarios", S),
    // The list read (up to thousands of entries after a sync page) runs on the pool and on the store's reading
    // connection: neither the main thread nor a sync page's writes wait for it, nor it for them.
    entrada<&k::conversas>("conversas", T, C<"ids">{}, C<"limite">{}, C<"apos">{}, C<"compacta">{}),
    entrada<&k::conversa>("conversa", S, C<"id">{}),
    // A sync page's 500 conversations, like its messages (`ingerir` below), are stored off the main thread.
    entrada<&k::gravar_conversas>("gravar_conversas", O, C<"lista">{}),
    entrada<&k::ajustar_conversa>("ajustar_conversa", S, C<"id">{}, C<"patch">{}),
    entrada<&k::marcar_saida>("marcar_saida", S, C<"ids">{}, C<"quando">{}),
    // The badge's total, asked after every sync page, likewise.
    entrada<&k::total_nao_lidas>("total_nao_lidas", T),
    entrada<&k::minha_leitura>("minha_leitura", S, C<"conversa">{}, C<"ate">{}, C<"eu">{}),
    // A page of a long sync takes tens of milliseconds to store: off the main thread, which meanwhile answers
    // the page's other calls (the next page's fetch) and draws. The sync sends the next page's writes before
    // this one's answer is back, so the store never waits for the page between two pages: these writes run
    // one at a time, each in its own transaction, in the order they were sent.
    entrada<&k::ingerir>("ingerir", O, C<"msgs">{}, C<"eu">{}, C<"aberta">{}, C<"fonte">{}),
    entrada<&k::inserir_local>("inserir_local", S, C<"mensagem">{}),
    entrada<&k::status_local>("status_local", S, C<"chave">{}, C<"status">{}),
    entrada<&k::remover_local>("remover_local", S, C<"chave">{}),
    entrada<&k::pendentes>("pendentes", S),
    entrada<&k::mensagens>("mensagens", S, C<"conversa">{}, C<"antesDe">{}, C<"limite">{}, C<"depoisDe">{}),
    entrada<&k::apagada>("apagada", S, C<"conversa">{}, C<"id">{}, C<"escopo">{}, C<"quando">{}),
    entrada<&k::reacoes>("reacoes", S, C<"id">{}, C<"reacoes">{}),
    entrada<&k::limpar_ate>("limpar_ate", S, C<"conversa">{}, C<"ate">{}),
    entrada<&k::buscar>("buscar", S, C<"termo">{}),
    entrada<&k::com_midia>("com_midia", S),
    entrada<&k::importar_historico>("importar_historico", T, C<"chave">{}, C<"url">{}, C<"eu">{}),
    // Media cache
    entrada<&k::midia_locais>("midia_locais", S, C<"pedidos">{}),
    entrada<&k::midia_receber>("midia_receber", S),
    entrada<&k::midia_preparar>("midia_preparar", T, C<"origem">{}, C<"id">{}, C<"mime">{}, C<"limite">{}),
    entrada<&k::midia_adotar>("midia_adotar", S, C<"de">{}, C<"para">{}, C<"mime">{}),
    entrada<&k::midia_apagar>("midia_apagar", S, C<"ids">{}),
    entrada<&k::midia_faxina>("midia_faxina", S),
    entrada<&k::midia_baixar>("midia_baixar", T, C<"pedidos">{}),
    entrada<&k::midia_subir>("midia_subir", T, C<"id">{}, C<"mime">{}, C<"miniatura">{}, C<"url">{}, C<"metodo">{},
                             C<"cabecalhos">{}),
    // Files
    entrada<&k::abrir_arquivo>("abrir_arquivo", T, C<"url">{}, C<"local">{}, C<"nome">{}, C<"id">{}),
    entrada<&k::salvar_em_downloads>("salvar_em_downloads", T, C<"url">{}, C<"nome">{}),
    entrada<&k::salvar_arquivo>("salvar_arquivo", T, C<"url">{}, C<"local">{}, C<"caminho">{}),
    entrada<&k::mostrar_na_pasta>("mostrar_na_pasta", T, C<"caminho">{}),
}};

constexpr size_t menor_nome = 4;
constexpr size_t maior_nome = 27;

const Entrada* procurar(std::string_view nome) {
  if (nome.size() < menor_nome || nome.size() > maior_nome) return nullptr;
  for (const auto& e : tabela)
    if (e.nome.size() == nome.size() && e.nome == nome) return &e;
  return nullptr;
}

}  // namespace

bool despachar_comando(Contexto& ctx, std::string_view nome, Argumentos argumentos, Responder responder) {
  const Entrada* e = procurar(nome);
  if (e == nullptr) return false;
  auto presenca = ctx.expediente->entrar();
  if (!presenca) {
    responder(falha(texto_encerrando));
    return true;
  }
  if (e->execucao == Execucao::sincrona) {
    Chamada ch{ctx, e->nome, argumentos};
    responder(e->executar(ch));
    ch.lidos.reset();
    return true;
  }
  // The whole call moves into a detached task; arguments are read there. The presence ends after the
  // answer, so quitting waits for it.
  Tarefas& onde = e->execucao == Execucao::em_fila    ? *ctx.fila
                  : e->execucao == Execucao::em_ordem ? *ctx.ordem
                                                      : ctx.tarefas;
  onde.iniciar([&ctx, e, args = std::move(argumentos), responder = std::move(responder),
                       presenca = std::make_shared<Expediente::Presenca>(std::move(*presenca))]() mutable {
    Chamada ch{ctx, e->nome, args};
    responder(e->executar(ch));
    ch.lidos.reset();
    presenca.reset();
  });
  return true;
}

const std::vector<InfoDoComando>& tabela_de_comandos() {
  static const std::vector<InfoDoComando> lista = [] {
    std::vector<InfoDoComando> l;
    for (const auto& e : tabela) l.push_back({e.nome, e.execucao});
    return l;
  }();
  return lista;
}

std::string texto_de_comando_inexistente(std::string_view nome) {
  return "comando " + std::string(nome) + " não encontrado";
}

}  // namespace quorla
