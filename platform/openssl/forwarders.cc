/*
 * Passes its arguments unchanged to the crypto table, which is read again on every call. A caller
 * that keeps one of these addresses therefore gets the stub's 0 from MD5_Init while that entry is
 * empty.
 */
#include "platform/openssl/forwarders.h"

#include "platform/openssl/functions.h"

namespace zun::openssl {

int BIO_free(BIO* bio) noexcept { return Crypto().BIO_free(bio); }
void EVP_PKEY_free(EVP_PKEY* key) noexcept { Crypto().EVP_PKEY_free(key); }
void RSA_free(RSA* rsa) noexcept { Crypto().RSA_free(rsa); }
int MD5_Init(MD5_CTX* context) noexcept { return Crypto().MD5_Init(context); }
int MD5_Update(MD5_CTX* context, const void* data, std::size_t length) noexcept {
  return Crypto().MD5_Update(context, data, length);
}
int MD5_Final(unsigned char* digest, MD5_CTX* context) noexcept {
  return Crypto().MD5_Final(digest, context);
}
unsigned long SSLeay() noexcept { return Crypto().SSLeay(); }

}  // namespace zun::openssl
