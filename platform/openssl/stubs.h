// What an empty entry of the binding's tables holds: a function of the
// entry's own type that does nothing and answers the function's documented
// failure (0 or null unless the list names another value), so a call through
// an entry whose function was not found fails instead of jumping to null.
#pragma once

namespace zun::openssl::detail {

template <class Function, auto... kFailure>
struct Stub;

template <class R, class... A, auto... kFailure>
struct Stub<R (*)(A...), kFailure...> {
  static R Call(A...) noexcept { return R(kFailure...); }
};

// Functions with a C argument list of their own (BIO_printf and the like).
template <class R, class... A, auto... kFailure>
struct Stub<R (*)(A..., ...), kFailure...> {
  static R Call(A..., ...) noexcept { return R(kFailure...); }
};

}  // namespace zun::openssl::detail
