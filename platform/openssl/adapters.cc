/*
 * Carries calls under older OpenSSL names to the entries that do their work in OpenSSL 3, reached
 * through the Ssl() and Crypto() tables. A Call fills in fixed arguments, reorders them or
 * combines several entries, and holds no state of its own. The matching Ready decides whether the
 * binding installs that Call, so the two must change together: an entry used but not tested could
 * still be a stub. Ready is meaningful only once the libraries' own entries are loaded.
 */
#include "platform/openssl/adapters.h"

#include "platform/openssl/functions.h"

namespace zun::openssl::adapters {
namespace {
using C = CryptoFunctions;
using S = SslFunctions;
}  // namespace

// Option 0 asks for the default initialisation; the result is 1 on success and 0 on failure.
int SSL_library_init::Call() { return Ssl().OPENSSL_init_ssl(0, nullptr); }
bool SSL_library_init::Ready() noexcept { return IsFilled(&S::OPENSSL_init_ssl); }

// One entry of the TLS library loads the error texts of both libraries, so Ready tests nothing in
// the crypto table.
void SSL_load_error_strings::Call() {
  Ssl().OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}
bool SSL_load_error_strings::Ready() noexcept { return IsFilled(&S::OPENSSL_init_ssl); }

// With nothing to look up, this and the next three are always ready, and their entries count as
// filled.
void CRYPTO_cleanup_all_ex_data::Call() {}
bool CRYPTO_cleanup_all_ex_data::Ready() noexcept { return true; }
void ERR_free_strings::Call() {}
bool ERR_free_strings::Ready() noexcept { return true; }
void EVP_cleanup::Call() {}
bool EVP_cleanup::Ready() noexcept { return true; }
void ENGINE_cleanup::Call() {}
bool ENGINE_cleanup::Ready() noexcept { return true; }

void OPENSSL_add_all_algorithms_noconf::Call() {
  Crypto().OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                               nullptr);
}
bool OPENSSL_add_all_algorithms_noconf::Ready() noexcept {
  return IsFilled(&C::OPENSSL_init_crypto);
}

// The file and line recorded for the allocation are this adapter's, not the caller's. The copy
// belongs to the caller and is freed with OpenSSL's own free function.
char* BUF_strdup::Call(const char* text) { return Crypto().CRYPTO_strdup(text, __FILE__, __LINE__); }
bool BUF_strdup::Ready() noexcept { return IsFilled(&C::CRYPTO_strdup); }

// Copies at most `size` characters, stopping at a terminator, and terminates the result;
// BUF_memdup copies exactly `size` bytes.
char* BUF_strndup::Call(const char* text, std::size_t size) {
  return Crypto().CRYPTO_strndup(text, size, __FILE__, __LINE__);
}
bool BUF_strndup::Ready() noexcept { return IsFilled(&C::CRYPTO_strndup); }

void* BUF_memdup::Call(const void* data, std::size_t size) {
  return Crypto().CRYPTO_memdup(data, size, __FILE__, __LINE__);
}
bool BUF_memdup::Ready() noexcept { return IsFilled(&C::CRYPTO_memdup); }

// OPENSSL_die takes the assertion first. Both texts have the same type, so a wrong order would
// still compile.
void OpenSSLDie::Call(const char* file, int line, const char* assertion) {
  Crypto().OPENSSL_die(assertion, file, line);
}
bool OpenSSLDie::Ready() noexcept { return IsFilled(&C::OPENSSL_die); }

// ERR_new must come first: it opens the record that the other two fill. The function code is
// dropped, as OpenSSL 3 records no such number.
void ERR_put_error::Call(int library, int, int reason, const char* file, int line) {
  Crypto().ERR_new();
  Crypto().ERR_set_debug(file, line, nullptr);
  Crypto().ERR_set_error(library, reason, nullptr);
}
bool ERR_put_error::Ready() noexcept {
  return AllFilled(&C::ERR_new, &C::ERR_set_debug, &C::ERR_set_error);
}

// These are the flags of the cipher in use, not those set on the context. The cipher is borrowed
// and must not be freed.
unsigned long EVP_CIPHER_CTX_flags::Call(const EVP_CIPHER_CTX* context) {
  return Crypto().EVP_CIPHER_flags(Crypto().EVP_CIPHER_CTX_get0_cipher(context));
}
bool EVP_CIPHER_CTX_flags::Ready() noexcept {
  return AllFilled(&C::EVP_CIPHER_flags, &C::EVP_CIPHER_CTX_get0_cipher);
}

// Initialising here means resetting: whatever the context holds is released, so it must be a valid
// context, not raw memory.
void EVP_MD_CTX_init::Call(EVP_MD_CTX* context) { Crypto().EVP_MD_CTX_cleanup(context); }
bool EVP_MD_CTX_init::Ready() noexcept { return IsFilled(&C::EVP_MD_CTX_cleanup); }

void EVP_CIPHER_CTX_init::Call(EVP_CIPHER_CTX* context) {
  Crypto().EVP_CIPHER_CTX_cleanup(context);
}
bool EVP_CIPHER_CTX_init::Ready() noexcept { return IsFilled(&C::EVP_CIPHER_CTX_cleanup); }

// The class index ties the new slot to X509_STORE_CTX objects; the result is -1 on failure.
int X509_STORE_CTX_get_ex_new_index::Call(long argl, void* argp, CRYPTO_EX_new* new_function,
                                          CRYPTO_EX_dup* dup_function,
                                          CRYPTO_EX_free* free_function) {
  return Crypto().CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509_STORE_CTX, argl, argp,
                                          new_function, dup_function, free_function);
}
bool X509_STORE_CTX_get_ex_new_index::Ready() noexcept {
  return IsFilled(&C::CRYPTO_get_ex_new_index);
}

}  // namespace zun::openssl::adapters
