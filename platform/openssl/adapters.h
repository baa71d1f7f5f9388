// Entries whose OpenSSL 3 form takes other arguments, or is nothing at all:
// each adapter has the prototype the list has always named and does what
// OpenSSL 3's compatibility macro of that name does, through the tables.
// `Ready` says whether everything the adapter calls was found.
#pragma once

#include <cstddef>

#include "platform/openssl/openssl_headers.h"

namespace zun::openssl::adapters {

#define ZUN_OPENSSL_ADAPTER(name, prototype) \
  struct name {                              \
    static prototype;                        \
    static bool Ready() noexcept;            \
  };

// TLS library.
ZUN_OPENSSL_ADAPTER(SSL_library_init, int Call())
ZUN_OPENSSL_ADAPTER(SSL_load_error_strings, void Call())

// Crypto library. The four clean-ups do nothing in OpenSSL 3: it cleans up
// after itself at exit.
ZUN_OPENSSL_ADAPTER(CRYPTO_cleanup_all_ex_data, void Call())
ZUN_OPENSSL_ADAPTER(ERR_free_strings, void Call())
ZUN_OPENSSL_ADAPTER(EVP_cleanup, void Call())
ZUN_OPENSSL_ADAPTER(ENGINE_cleanup, void Call())
ZUN_OPENSSL_ADAPTER(OPENSSL_add_all_algorithms_noconf, void Call())
ZUN_OPENSSL_ADAPTER(BUF_strdup, char* Call(const char* text))
ZUN_OPENSSL_ADAPTER(BUF_strndup, char* Call(const char* text, std::size_t size))
ZUN_OPENSSL_ADAPTER(BUF_memdup, void* Call(const void* data, std::size_t size))
ZUN_OPENSSL_ADAPTER(OpenSSLDie, void Call(const char* file, int line, const char* assertion))
ZUN_OPENSSL_ADAPTER(ERR_put_error,
                    void Call(int library, int function, int reason, const char* file, int line))
ZUN_OPENSSL_ADAPTER(EVP_CIPHER_CTX_flags, unsigned long Call(const EVP_CIPHER_CTX* context))
ZUN_OPENSSL_ADAPTER(EVP_MD_CTX_init, void Call(EVP_MD_CTX* context))
ZUN_OPENSSL_ADAPTER(EVP_CIPHER_CTX_init, void Call(EVP_CIPHER_CTX* context))
ZUN_OPENSSL_ADAPTER(X509_STORE_CTX_get_ex_new_index,
                    int Call(long argl, void* argp, CRYPTO_EX_new* new_function,
                             CRYPTO_EX_dup* dup_function, CRYPTO_EX_free* free_function))

#undef ZUN_OPENSSL_ADAPTER

}  // namespace zun::openssl::adapters
