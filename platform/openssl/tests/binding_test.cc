/*
 * Runs the binding against the system's OpenSSL 3, then empties entries and checks what their
 * stubs answer. Entry and IsFilled show what the binding records, while calls through Crypto(),
 * Ssl() and the forwarders show what callers get. Emptying changes tables that the whole process
 * shares, so the tests that do it rely on the seam's destructor to leave full tables behind.
 */
#include "platform/openssl/functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/openssl/binding_testing.h"
#include "platform/openssl/forwarders.h"

namespace zun::openssl {
namespace {

using C = CryptoFunctions;
using S = SslFunctions;

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // High half first, so the byte 0x90 becomes "90": 0x90 >> 4 is 9 and 0x90 & 15 is 0.
    text += "0123456789abcdef"[bytes[i] >> 4];
    text += "0123456789abcdef"[bytes[i] & 15];
  }
  return text;
}

// With the system's OpenSSL 3 every entry is filled except those that have
// no OpenSSL 3 form at all.
TEST(BindingTest, EveryEntryWithAnOpenSsl3FormIsFilled) {
  for (Library library : {Library::kCrypto, Library::kSsl}) {
    std::size_t absent = 0;
    for (std::size_t i = 0; i < EntryCount(library); ++i) {
      const EntryInfo entry = Entry(library, i);
      EXPECT_EQ(entry.filled, entry.kind != EntryKind::kAbsent) << entry.name;
      absent += entry.kind == EntryKind::kAbsent;
    }
    // The number of ZUN_OPENSSL_ABSENT entries in each list, so adding or removing such a line
    // changes it.
    EXPECT_EQ(absent, library == Library::kCrypto ? 23u : 2u);
  }
  EXPECT_EQ(Entry(Library::kSsl, EntryCount(Library::kSsl)).name, nullptr);
}

TEST(BindingTest, TheForwardingEntryPointsReachTheEntries) {
  MD5_CTX context;
  unsigned char digest[16];
  ASSERT_EQ(openssl::MD5_Init(&context), 1);
  ASSERT_EQ(openssl::MD5_Update(&context, "abc", 3), 1);
  ASSERT_EQ(openssl::MD5_Final(digest, &context), 1);
  EXPECT_EQ(Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");

  EXPECT_EQ(openssl::SSLeay(), Crypto().SSLeay());
  EXPECT_GE(openssl::SSLeay(), 0x30000000ul);

  BIO* bio = Crypto().BIO_new(Crypto().BIO_s_mem());
  ASSERT_NE(bio, nullptr);
  EXPECT_EQ(openssl::BIO_free(bio), 1);
}

TEST(BindingTest, SuccessorsAndAdaptersDoWhatTheOldNamesDid) {
  EXPECT_EQ(Ssl().SSL_library_init(), 1);
  Ssl().SSL_load_error_strings();
  Crypto().OPENSSL_add_all_algorithms_noconf();
  Crypto().EVP_cleanup();  // nothing to do in OpenSSL 3

  char* copy = Crypto().BUF_strndup("planted", 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "plant");
  // OPENSSL_free is a macro for a direct CRYPTO_free call, which would need linking against
  // libcrypto; through the table, the file and line are passed by hand.
  Crypto().CRYPTO_free(copy, __FILE__, __LINE__);

  EVP_MD_CTX* context = Crypto().EVP_MD_CTX_create();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(Crypto().EVP_DigestInit_ex(context, Crypto().EVP_sha256(), nullptr), 1);
  EXPECT_EQ(Crypto().EVP_MD_size(Crypto().EVP_sha256()), 32);
  Crypto().EVP_MD_CTX_init(context);
  Crypto().EVP_MD_CTX_destroy(context);

  const SSL_METHOD* method = Ssl().SSLv23_client_method();
  EXPECT_EQ(method, Ssl().TLS_client_method());
  SSL_CTX* ssl_context = Ssl().SSL_CTX_new(method);
  ASSERT_NE(ssl_context, nullptr);
  Ssl().SSL_CTX_free(ssl_context);

  // ERR_peek_error returns the oldest queued error, so one left by earlier calls would hide the
  // one put here.
  Crypto().ERR_clear_error();
  Crypto().ERR_put_error(ERR_LIB_SSL, 0, ERR_R_MALLOC_FAILURE, "here", 7);
  EXPECT_EQ(ERR_GET_REASON(Crypto().ERR_peek_error()), ERR_R_MALLOC_FAILURE);
  Crypto().ERR_clear_error();
  EXPECT_GE(Crypto().X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(BindingTest, AnEmptiedEntryFailsAndIsRestoredAfterwards) {
  {
    // Lives in a block of its own so that its destructor has run before the checks after the
    // block.
    testing::ScopedEmptyEntries seam;
    seam.Empty(&C::MD5_Init);
    EXPECT_FALSE(IsFilled(&C::MD5_Init));
    EXPECT_TRUE(IsFilled(&C::MD5_Update));
    EXPECT_FALSE(AllFilled(&C::MD5_Update, &C::MD5_Init));
    MD5_CTX context;
    EXPECT_EQ(openssl::MD5_Init(&context), 0);
    EXPECT_EQ(Crypto().MD5_Init(&context), 0);
  }
  EXPECT_TRUE(IsFilled(&C::MD5_Init));
  MD5_CTX context;
  EXPECT_EQ(openssl::MD5_Init(&context), 1);
}

// Where 0 would read as success or as a real answer, the stub answers the
// function's failure instead.
TEST(BindingTest, StubsAnswerTheDocumentedFailure) {
  // The scopes nest: `ssl` starts with the crypto entries already empty and, destroyed first, puts
  // that state back; `crypto` then restores the full tables.
  testing::ScopedEmptyEntries crypto(Library::kCrypto);
  testing::ScopedEmptyEntries ssl(Library::kSsl);
  for (Library library : {Library::kCrypto, Library::kSsl}) {
    for (std::size_t i = 0; i < EntryCount(library); ++i)
      EXPECT_FALSE(Entry(library, i).filled) << Entry(library, i).name;
  }
  EXPECT_FALSE(AllFilled(&S::SSL_CTX_new, &C::SHA256_Init));

  SHA256_CTX sha;
  EXPECT_EQ(Crypto().SHA256_Init(&sha), 0);
  EXPECT_EQ(Ssl().TLS_client_method(), nullptr);
  EXPECT_EQ(Ssl().SSL_library_init(), 0);
  const unsigned char der[] = {0x30, 0x00};
  const unsigned char* cursor = der;
  EXPECT_EQ(Crypto().d2i_X509(nullptr, &cursor, 2), nullptr);
  Crypto().RSA_free(nullptr);
  EXPECT_EQ(Crypto().BIO_printf(nullptr, "%d", 1), 0);

  // X509_V_OK is 0, so a stub answering plain 0 would report a verified certificate.
  EXPECT_EQ(Ssl().SSL_get_verify_result(nullptr), X509_V_ERR_UNSPECIFIED);
  EXPECT_EQ(Ssl().SSL_get_error(nullptr, -1), SSL_ERROR_SSL);
  EXPECT_NE(Crypto().X509_check_issued(nullptr, nullptr), X509_V_OK);
  EXPECT_NE(Crypto().X509_NAME_cmp(nullptr, nullptr), 0);
  // The real function returns 0 for equal bytes, so a nonzero answer here comes from the stub.
  EXPECT_NE(Crypto().CRYPTO_memcmp("same", "same", 4), 0);
  EXPECT_LT(Crypto().i2d_X509(nullptr, nullptr), 0);
  EXPECT_LT(Crypto().RSA_public_decrypt(0, nullptr, nullptr, nullptr, RSA_PKCS1_PADDING), 0);
  long length = 0;
  int tag = 0, tag_class = 0;
  // OpenSSL signals a bad header by bit 0x80 of the result; 0 would read as a parsed object, with
  // length and tag still at the zeros set above.
  EXPECT_NE(Crypto().ASN1_get_object(&cursor, &length, &tag, &tag_class, 2) & 0x80, 0);
  EXPECT_LT(Crypto().X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zun::openssl
