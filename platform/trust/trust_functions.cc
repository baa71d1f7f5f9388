/*
 * Tells whether the OpenSSL binding filled the entries listed here, by passing their member
 * pointers to AllFilled in a single call. The groups follow the work of the certificate layer,
 * from contexts and chains to revocation, names and decoding. An entry that several groups need is
 * listed once.
 */
#include "platform/trust/trust_functions.h"

#include "platform/openssl/functions.h"

namespace zun::platform {

bool TrustFunctionsAvailable() noexcept {
  using F = openssl::CryptoFunctions;
  // The list is kept by hand: a function the layer starts to call must be added here, or the
  // answer can be true while that entry is empty. The pointers name members of CryptoFunctions, so
  // a misspelled or removed entry fails to compile instead of going unnoticed at run time.
  return openssl::AllFilled(
      // contexts, stores and the files of the settings
      &F::d2i_X509, &F::i2d_X509, &F::X509_free, &F::X509_get_serialNumber, &F::i2d_ASN1_INTEGER,
      &F::X509_get0_pubkey_bitstr, &F::X509_get0_notBefore, &F::X509_get0_notAfter,
      &F::ASN1_TIME_to_tm, &F::X509_get_issuer_name, &F::X509_get_subject_name,
      &F::X509_NAME_cmp, &F::BIO_new_mem_buf, &F::BIO_free, &F::PEM_read_bio_X509,
      &F::ERR_clear_error,
      // chains
      &F::X509_STORE_new, &F::X509_STORE_free, &F::X509_STORE_set_default_paths,
      &F::X509_STORE_add_cert, &F::X509_STORE_CTX_new, &F::X509_STORE_CTX_free,
      &F::X509_STORE_CTX_init, &F::X509_STORE_CTX_set_verify_cb, &F::X509_STORE_CTX_get_error,
      &F::X509_STORE_CTX_get_error_depth, &F::X509_STORE_CTX_get0_chain, &F::X509_verify_cert,
      &F::X509_get_extension_flags, &F::X509_get_extended_key_usage, &F::sk_new_null,
      &F::sk_push, &F::sk_num, &F::sk_value, &F::sk_free, &F::X509_check_ca,
      &F::X509_check_purpose,
      // revocation
      &F::PEM_read_bio_X509_CRL, &F::X509_CRL_free, &F::X509_CRL_verify, &F::X509_CRL_get_issuer,
      &F::X509_CRL_get0_lastUpdate, &F::X509_CRL_get0_nextUpdate, &F::X509_CRL_get0_by_serial,
      &F::X509_get0_pubkey,
      // names and thumbprints
      &F::X509_NAME_entry_count, &F::X509_NAME_get_entry, &F::X509_NAME_ENTRY_get_object,
      &F::X509_NAME_ENTRY_get_data, &F::X509_NAME_ENTRY_set, &F::OBJ_obj2txt,
      &F::ASN1_STRING_to_UTF8, &F::CRYPTO_free, &F::d2i_X509_NAME, &F::X509_NAME_free,
      &F::SHA1_Init, &F::SHA1_Update, &F::SHA1_Final,
      // decoded signer information and times
      &F::d2i_PKCS7_SIGNER_INFO, &F::PKCS7_SIGNER_INFO_free, &F::X509_ATTRIBUTE_get0_object,
      &F::X509_ATTRIBUTE_count, &F::X509_ATTRIBUTE_get0_type, &F::i2d_ASN1_TYPE, &F::i2d_X509_NAME,
      &F::ASN1_INTEGER_get, &F::d2i_ASN1_TIME, &F::ASN1_TIME_free);
}

}  // namespace zun::platform
