// The OpenSSL binding: the functions of the crypto and TLS libraries, looked
// up by name when the module is loaded, in two tables that every OpenSSL call
// of the module goes through.
//
//   if (!openssl::AllFilled(&openssl::CryptoFunctions::SHA256_Init)) return kNotSupported;
//   openssl::Crypto().SHA256_Init(&context);
//
// The libraries are libcrypto.so.3 and libssl.so.3, taken from the module's
// own directory when the planting rule of platform/module allows it, else by
// soname. Both tables are filled during the module's load-time
// initialisation, crypto first, before any object of the module exists, and
// are only read afterwards, so calls need no lock. An entry whose function
// was not found holds a stub that fails (stubs.h); `IsFilled` tells the two
// apart, so a component can refuse early with 0x80000042 ("Not supported").
//
// The lists (crypto_functions.inc, ssl_functions.inc) name the functions of
// OpenSSL's 1.0.1 interface and a few added later, one line each:
//   ZUN_OPENSSL_FUNCTION(name)            looked up by its name;
//   ZUN_OPENSSL_FAILING(name, value)      the same, and its stub answers
//                                         `value`, because 0 would read as
//                                         success or as a valid answer;
//   ZUN_OPENSSL_SUCCESSOR(name, newer)    gone from OpenSSL 3, whose `newer`
//                                         has the same prototype: looked up
//                                         by its name, then as `newer`;
//   ZUN_OPENSSL_ADAPTED(name[, value])    gone, with a successor of another
//                                         prototype: filled with adapters::name
//                                         (adapters.h), whose stub answers
//                                         `value` when given;
//   ZUN_OPENSSL_ABSENT(name)              gone without a successor: never
//                                         looked up, never reported, stays
//                                         empty.
// A name that is looked up and missing, and a library that cannot be opened,
// are reported once each through the internal check; loading goes on.
#pragma once

#include <cstddef>

#include "platform/openssl/adapters.h"
#include "platform/openssl/openssl_headers.h"

namespace zun::openssl {

// An absent entry's type: nothing calls it.
using AbsentFunction = void (*)();

#define ZUN_OPENSSL_FUNCTION(name) decltype(&::name) name;
#define ZUN_OPENSSL_FAILING(name, value) decltype(&::name) name;
#define ZUN_OPENSSL_SUCCESSOR(name, newer) decltype(&::newer) name;
#define ZUN_OPENSSL_ADAPTED(name, ...) decltype(&adapters::name::Call) name;
#define ZUN_OPENSSL_ABSENT(name) AbsentFunction name;

struct CryptoFunctions {
#include "platform/openssl/crypto_functions.inc"
};

struct SslFunctions {
#include "platform/openssl/ssl_functions.inc"
};

#undef ZUN_OPENSSL_FUNCTION
#undef ZUN_OPENSSL_FAILING
#undef ZUN_OPENSSL_SUCCESSOR
#undef ZUN_OPENSSL_ADAPTED
#undef ZUN_OPENSSL_ABSENT

namespace detail {
extern CryptoFunctions g_crypto;
extern SslFunctions g_ssl;
// Whether the entry at `offset` of its table holds its function.
bool CryptoFilled(std::size_t offset) noexcept;
bool SslFilled(std::size_t offset) noexcept;
template <class Table, class F>
std::size_t OffsetOf(const Table& table, F Table::*entry) noexcept {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(table.*entry)) -
                                  reinterpret_cast<const char*>(&table));
}
}  // namespace detail

inline const CryptoFunctions& Crypto() noexcept { return detail::g_crypto; }
inline const SslFunctions& Ssl() noexcept { return detail::g_ssl; }

// Whether an entry holds its OpenSSL function (or an adapter whose functions
// were all found): IsFilled(&CryptoFunctions::MD5_Init).
template <class F>
bool IsFilled(F CryptoFunctions::*entry) noexcept {
  return detail::CryptoFilled(detail::OffsetOf(Crypto(), entry));
}
template <class F>
bool IsFilled(F SslFunctions::*entry) noexcept {
  return detail::SslFilled(detail::OffsetOf(Ssl(), entry));
}
template <class... Entries>
bool AllFilled(Entries... entries) noexcept {
  return (IsFilled(entries) && ...);
}

// What the binding knows of each entry, for tests and diagnostics.
enum class Library { kCrypto, kSsl };
enum class EntryKind { kFunction, kSuccessor, kAdapted, kAbsent };
struct EntryInfo {
  const char* name;    // the listed name
  const char* symbol;  // the name looked up; null for adapted and absent entries
  EntryKind kind;
  bool filled;
};
std::size_t EntryCount(Library library) noexcept;
// `index` below EntryCount, in list order.
EntryInfo Entry(Library library, std::size_t index) noexcept;

}  // namespace zun::openssl
