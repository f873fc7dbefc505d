// Reading a command's arguments by type, in the dispatcher's table order.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "banco/janela_da_lista.h"
#include "base/json.h"
#include "programa/preferencias.h"
#include "base/resultado.h"
#include "midia/pedido.h"

namespace quorla::argumentos {

// One call's argument object, parsed once. `repetidas` holds, per top-level key, the key names that
// occurred twice in some object below it (the typed records refuse those).
struct Objeto {
  Json valores = Json::object();
  std::map<std::string, std::set<std::string>> repetidas;
};

// Without `com_repetidas` the keys given twice are not looked for (`repetidas` stays empty), sparing their
// bookkeeping for commands whose readers never look at them.
Resultado<Objeto> ler_objeto(std::string_view texto, bool com_repetidas = true);

std::string texto_ausente(std::string_view comando, std::string_view chave);
std::string texto_invalido(std::string_view comando, std::string_view chave, std::string_view motivo);

// Leitor<T>::ler(valor, repetidas) reads a present member (an rvalue may be moved from); `opcional` says
// whether a missing key (and null) means none rather than a rejection; `usa_repetidas` whether it looks at
// `repetidas`.
template <class T>
struct Leitor;

template <>
struct Leitor<std::string> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<std::string> ler(const Json& v, const std::set<std::string>&) {
    if (!v.is_string()) return falha("esperado um texto");
    return v.get<std::string>();
  }
};

inline Resultado<int64_t> inteiro(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return falha("inteiro fora do intervalo");
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return falha("esperado um inteiro");
}

template <>
struct Leitor<int64_t> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<int64_t> ler(const Json& v, const std::set<std::string>&) { return inteiro(v); }
};

template <>
struct Leitor<uint64_t> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<uint64_t> ler(const Json& v, const std::set<std::string>&) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) return falha("esperado um inteiro sem sinal");
    return falha("esperado um inteiro sem sinal");
  }
};

template <>
struct Leitor<bool> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<bool> ler(const Json& v, const std::set<std::string>&) {
    if (!v.is_boolean()) return falha("esperado true ou false");
    return v.get<bool>();
  }
};

// Optional kinds: a missing key and null both mean none.
template <class T>
struct Leitor<std::optional<T>> {
  static constexpr bool opcional = true;
  static constexpr bool usa_repetidas = Leitor<T>::usa_repetidas;
  static Resultado<std::optional<T>> ler(const Json& v, const std::set<std::string>& r) {
    if (v.is_null()) return std::optional<T>{};
    auto x = Leitor<T>::ler(v, r);
    if (!x) return x.falha();
    return std::optional<T>(std::move(*x));
  }
};

// JSON: any value, null included; only a missing key is rejected.
template <>
struct Leitor<Json> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<Json> ler(const Json& v, const std::set<std::string>&) { return v; }
};

template <>
struct Leitor<std::vector<Json>> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<std::vector<Json>> ler(const Json& v, const std::set<std::string>&) {
    if (!v.is_array()) return falha("esperada uma lista");
    return v.get<std::vector<Json>>();
  }
  // A page of messages is large: its elements move out of the parsed arguments.
  static Resultado<std::vector<Json>> ler(Json&& v, const std::set<std::string>&) {
    if (!v.is_array()) return falha("esperada uma lista");
    return std::move(v.get_ref<Json::array_t&>());
  }
};

template <>
struct Leitor<std::vector<std::string>> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<std::vector<std::string>> ler(const Json& v, const std::set<std::string>&) {
    if (!v.is_array()) return falha("esperada uma lista de textos");
    std::vector<std::string> r;
    r.reserve(v.size());
    for (const auto& e : v) {
      if (!e.is_string()) return falha("esperada uma lista de textos");
      r.push_back(e.get<std::string>());
    }
    return r;
  }
};

template <>
struct Leitor<std::map<std::string, std::string>> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<std::map<std::string, std::string>> ler(const Json& v, const std::set<std::string>&) {
    if (!v.is_object()) return falha("esperado um objeto de textos");
    std::map<std::string, std::string> r;
    for (const auto& [k, e] : v.items()) {
      if (!e.is_string()) return falha("esperado um objeto de textos");
      r.emplace(k, e.get<std::string>());
    }
    return r;
  }
};

template <>
struct Leitor<std::vector<midia::Pedido>> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = true;
  static Resultado<std::vector<midia::Pedido>> ler(const Json& v, const std::set<std::string>& repetidas) {
    if (!v.is_array()) return falha("esperada uma lista de struct Pedido");
    for (const char* k : {"id", "url", "thumbnailUrl", "mimeType"})
      if (repetidas.count(k)) return falha(std::string("campo `") + k + "` repetido em struct Pedido");
    std::vector<midia::Pedido> r;
    r.reserve(v.size());
    for (const auto& e : v) {
      auto p = midia::pedido_do_argumento(e);
      if (!p) return p.falha();
      r.push_back(std::move(*p));
    }
    return r;
  }
};

template <>
struct Leitor<Preferencias> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = true;
  static Resultado<Preferencias> ler(const Json& v, const std::set<std::string>& repetidas) {
    return preferencias_de_json(v, repetidas);
  }
};

// A position in the conversation list: the "id", "isPinned" and "lastActivityAt" of a list entry (other
// members, such as a whole entry's, are passed over).
template <>
struct Leitor<banco::PosicaoNaLista> {
  static constexpr bool opcional = false;
  static constexpr bool usa_repetidas = false;
  static Resultado<banco::PosicaoNaLista> ler(const Json& v, const std::set<std::string>&) {
    auto membro = [&](const char* nome) { return v.is_object() && v.contains(nome) ? &v[nome] : nullptr; };
    auto id = membro("id");
    auto fixada = membro("isPinned");
    auto atividade = membro("lastActivityAt");
    if (!id || !id->is_string() || !fixada || !fixada->is_boolean() || !atividade || !atividade->is_string())
      return falha("esperada uma posição {id, isPinned, lastActivityAt}");
    return banco::PosicaoNaLista{fixada->get<bool>(), atividade->get<std::string>(), id->get<std::string>()};
  }
};

}  // namespace quorla::argumentos
