// Errors as values: a command body answers either a value or one failure text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quorla {

// One failure text, shown to the page as it is.
struct Falha {
  std::string texto;
};

inline Falha falha(std::string texto) { return Falha{std::move(texto)}; }

template <class T>
class [[nodiscard]] Resultado {
 public:
  Resultado(T valor) : v_(std::move(valor)) {}  // NOLINT: implicit by design
  Resultado(Falha f) : v_(std::move(f)) {}      // NOLINT

  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }

  T& valor() & { return std::get<T>(v_); }
  const T& valor() const& { return std::get<T>(v_); }
  T&& valor() && { return std::get<T>(std::move(v_)); }
  T* operator->() { return &std::get<T>(v_); }
  const T* operator->() const { return &std::get<T>(v_); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }

  const std::string& erro() const { return std::get<Falha>(v_).texto; }
  Falha falha() const { return std::get<Falha>(v_); }

 private:
  std::variant<T, Falha> v_;
};

// Success without a value.
struct Nada {};
using Feito = Resultado<Nada>;
inline Feito feito() { return Nada{}; }

}  // namespace quorla

// Returns the failure of an expression that yields a Resultado, else binds nothing.
#define QUORLA_TENTAR(expr)                      \
  do {                                           \
    auto _r = (expr);                            \
    if (!_r.ok()) return ::quorla::falha(_r.erro()); \
  } while (0)
