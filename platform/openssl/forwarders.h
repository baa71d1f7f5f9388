// Functions of the module under OpenSSL's names that call the table entry of
// that name, for callers that need an address fixed at build time (deleters
// of holders, libcurl's digest records, the address inside the module from
// which the module finds its own file). Each has the OpenSSL prototype and
// answers what the entry answers when it is called.
#pragma once

#include <cstddef>

#include "platform/openssl/openssl_headers.h"

namespace zun::openssl {

int BIO_free(BIO* bio) noexcept;
void EVP_PKEY_free(EVP_PKEY* key) noexcept;
void RSA_free(RSA* rsa) noexcept;
int MD5_Init(MD5_CTX* context) noexcept;
int MD5_Update(MD5_CTX* context, const void* data, std::size_t length) noexcept;
int MD5_Final(unsigned char* digest, MD5_CTX* context) noexcept;
unsigned long SSLeay() noexcept;

}  // namespace zun::openssl
