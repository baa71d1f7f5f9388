// The binding's test seam: entries emptied for the life of a scope, so tests
// of the binding's users can see how they behave without a function.
//
//   openssl::testing::ScopedEmptyEntries none(openssl::Library::kSsl);
//   openssl::testing::ScopedEmptyEntries some;
//   some.Empty(&openssl::CryptoFunctions::SHA256_Init);
//
// The scope restores both tables as they were. Tests only, on one thread,
// while nothing else calls OpenSSL.
#pragma once

#include "platform/openssl/functions.h"

namespace zun::openssl::testing {

class ScopedEmptyEntries {
 public:
  // Empties nothing yet.
  ScopedEmptyEntries() noexcept;
  // Empties every entry of `library`.
  explicit ScopedEmptyEntries(Library library) noexcept;
  ~ScopedEmptyEntries();
  ScopedEmptyEntries(const ScopedEmptyEntries&) = delete;
  ScopedEmptyEntries& operator=(const ScopedEmptyEntries&) = delete;

  template <class F>
  void Empty(F CryptoFunctions::*entry) noexcept {
    EmptyEntry(Library::kCrypto, detail::OffsetOf(Crypto(), entry));
  }
  template <class F>
  void Empty(F SslFunctions::*entry) noexcept {
    EmptyEntry(Library::kSsl, detail::OffsetOf(Ssl(), entry));
  }

 private:
  static constexpr std::size_t kCryptoEntries = sizeof(CryptoFunctions) / sizeof(void (*)());
  static constexpr std::size_t kSslEntries = sizeof(SslFunctions) / sizeof(void (*)());

  static void EmptyEntry(Library library, std::size_t offset) noexcept;

  CryptoFunctions crypto_;
  SslFunctions ssl_;
  bool crypto_filled_[kCryptoEntries];
  bool ssl_filled_[kSslEntries];
};

}  // namespace zun::openssl::testing
