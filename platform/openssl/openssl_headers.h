// OpenSSL's declarations as the binding and its callers see them.
//
// The prototypes come from the system's OpenSSL headers; nothing is linked
// against OpenSSL. Functions deprecated there are still what the lists name,
// so their deprecation is not reported. Names that OpenSSL 3 keeps only as
// macros (renames, or forms with other arguments) are undefined below: in
// the module they name entries of the binding's tables, never OpenSSL's own
// macros. Include OpenSSL headers through this one.
#pragma once

#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/buffer.h>
#include <openssl/comp.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/dh.h>
#include <openssl/dsa.h>
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/ecdsa.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/lhash.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/srp.h>
#include <openssl/ssl.h>
#include <openssl/ui.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

// Exported by libcrypto but declared in no installed header.
extern "C" {
typedef struct OPENSSL_dir_context_st OPENSSL_DIR_CTX;
const char* OPENSSL_DIR_read(OPENSSL_DIR_CTX** context, const char* directory);
int OPENSSL_DIR_end(OPENSSL_DIR_CTX** context);
}

// Renamed in OpenSSL 1.1 or 3.0.
#undef SSLv23_client_method
#undef SSL_get_peer_certificate
#undef SSLeay
#undef EVP_MD_CTX_create
#undef EVP_MD_CTX_destroy
#undef EVP_CIPHER_CTX_cleanup
#undef EVP_MD_type
#undef EVP_MD_size
#undef EVP_CIPHER_block_size
#undef EVP_CIPHER_key_length
#undef EVP_CIPHER_iv_length
#undef EVP_CIPHER_flags
#undef EVP_CIPHER_CTX_block_size
#undef EVP_CIPHER_CTX_key_length
#undef EVP_CIPHER_CTX_iv_length
#undef EVP_PKEY_bits
#undef EVP_PKEY_size
#undef sk_num
#undef sk_value
#undef sk_set
#undef sk_new
#undef sk_new_null
#undef sk_free
#undef sk_pop_free
#undef sk_delete
#undef sk_find
#undef sk_push
#undef sk_shift
#undef sk_zero
#undef sk_set_cmp_func
#undef sk_dup
#undef sk_sort
#undef lh_new
#undef lh_free
#undef lh_insert
#undef lh_delete
#undef lh_retrieve
#undef lh_doall_arg
#undef lh_num_items
// Kept as macros with other arguments, or as nothing at all.
#undef SSL_library_init
#undef SSL_load_error_strings
#undef CRYPTO_cleanup_all_ex_data
#undef ERR_free_strings
#undef EVP_cleanup
#undef ENGINE_cleanup
#undef OPENSSL_add_all_algorithms_noconf
#undef BUF_strdup
#undef BUF_strndup
#undef BUF_memdup
#undef OpenSSLDie
#undef ERR_put_error
#undef EVP_CIPHER_CTX_flags
#undef EVP_MD_CTX_init
#undef EVP_CIPHER_CTX_init
#undef X509_STORE_CTX_get_ex_new_index
