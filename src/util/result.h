// Result<T>: the value of an operation that can fail in an expected way, or the Error that says
// why. Expected failures travel as values; exceptions are for broken invariants only.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qv {

// A failure with the text that explains it (for a store failure: SQLite's message).
struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// The result of an operation that has no value of its own.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace qv

// Returns the error of `expr` (a Result) from the enclosing function, which must return a Result.
#define QV_TRY_STATUS(expr)                        \
  do {                                             \
    auto qv_try_r_ = (expr);                       \
    if (!qv_try_r_.ok()) return qv_try_r_.error(); \
  } while (0)

#define QV_CONCAT_INNER(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_INNER(a, b)
// Declares `lhs` from the value of `expr`, or returns its error from the enclosing function.
#define QV_TRY_ASSIGN(lhs, expr) QV_TRY_ASSIGN_IMPL(QV_CONCAT(qv_try_v_, __LINE__), lhs, expr)
#define QV_TRY_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                       \
  if (!tmp.ok()) return tmp.error();       \
  lhs = std::move(tmp).value()
