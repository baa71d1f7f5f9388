// Cipher combinations against this system's OpenSSL: every row of the table
// alone, lists of several, unknown combinations, the text form, and a
// binding without the TLS functions.
#include "network_services/source/http_client/cipher_combinations.h"

#include <gtest/gtest.h>

#include "platform/openssl/binding_testing.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

constexpr std::uint8_t N = 0xff;

struct Case {
  HttpsEncryptionInfo combination;
  result_t result;
  const char* list;  // when the result is 0
};

// DSS, DES, triple DES and RC4 select nothing on OpenSSL 3; anonymous key
// exchange and MD5 digests nothing at the default security level. The rows
// without encryption need level 0, which the list then names.
const Case kCases[] = {
    {{0, 0, 0, 0}, results::kOk, "DEFAULT"},
    {{0, N, 0, 0}, results::kInvalidArgument, nullptr},
    {{0, 0, N, 0}, results::kOk, "eNULL:@SECLEVEL=0"},
    {{1, 1, 0, 0}, results::kOk, "RSA"},
    {{0, 1, 0, 0}, results::kOk, "aRSA"},
    {{0, 2, 0, 0}, results::kInvalidArgument, nullptr},
    {{0, 0, 1, 0}, results::kOk, "AES128"},
    {{0, 0, 2, 0}, results::kOk, "AES256"},
    {{0, 0, 3, 0}, results::kInvalidArgument, nullptr},
    {{0, 0, 4, 0}, results::kInvalidArgument, nullptr},
    {{0, 0, 5, 0}, results::kInvalidArgument, nullptr},
    {{0, 0, 0, 1}, results::kInvalidArgument, nullptr},
    {{0, 0, 0, 2}, results::kOk, "SHA"},
    {{0, 0, 0, 3}, results::kOk, "SHA256"},
    {{0, 0, 0, 4}, results::kOk, "SHA384"},
    {{1, 1, N, 1}, results::kOk, "NULL-MD5:@SECLEVEL=0"},
    {{1, 1, N, 2}, results::kOk, "NULL-SHA:@SECLEVEL=0"},
    {{1, 1, N, 3}, results::kOk, "NULL-SHA256:@SECLEVEL=0"},
    {{1, 1, 1, 2}, results::kOk, "AES128-SHA"},
    {{1, 1, 2, 2}, results::kOk, "AES256-SHA"},
    {{1, 1, 1, 3}, results::kOk, "AES128-SHA256"},
    {{1, 1, 2, 3}, results::kOk, "AES256-SHA256"},
    {{1, 1, 5, 1}, results::kInvalidArgument, nullptr},
    {{1, 1, 5, 2}, results::kInvalidArgument, nullptr},
    // No row: ECDH has a name but no entry.
    {{4, 0, 0, 0}, results::kInvalidArgument, nullptr},
    {{1, 1, 1, 4}, results::kInvalidArgument, nullptr},
};

TEST(CipherCombinations, EachRowAloneOnThisSystem) {
  for (const Case& c : kCases) {
    const std::string text = CipherCombinationToString(c.combination);
    SCOPED_TRACE(text);
    zun::testing::TestTracer tracer;
    std::string list = "previous";
    EXPECT_EQ(MakeCipherList({c.combination}, &tracer, list), c.result);
    if (c.result == results::kOk) {
      EXPECT_EQ(list, c.list);
      EXPECT_EQ(tracer.last(), std::string("httpcli\tCipher list is set: ") + c.list);
      EXPECT_EQ(tracer.lines().back().level, 600u);
    } else {
      EXPECT_EQ(list, "previous");
      EXPECT_EQ(tracer.last(), "httpcli\tUnknown cipher combination: " + text);
      EXPECT_EQ(tracer.lines().back().level, 300u);
    }
  }
}

TEST(CipherCombinations, ListsKeepTheirOrderAndAFailureKeepsThePreviousList) {
  zun::testing::TestTracer tracer;
  std::string list;
  ASSERT_EQ(MakeCipherList({{1, 1, 1, 2}, {0, 0, 0, 2}}, &tracer, list), results::kOk);
  EXPECT_EQ(list, "AES128-SHA:SHA");
  ASSERT_EQ(MakeCipherList({{1, 1, 2, 3}, {1, 1, N, 2}, {0, 0, 1, 0}}, &tracer, list),
            results::kOk);
  EXPECT_EQ(list, "AES256-SHA256:NULL-SHA:AES128:@SECLEVEL=0");
  EXPECT_EQ(MakeCipherList({{0, 0, 0, 0}, {4, 0, 0, 0}}, &tracer, list),
            results::kInvalidArgument);
  EXPECT_EQ(list, "AES256-SHA256:NULL-SHA:AES128:@SECLEVEL=0");
  EXPECT_EQ(tracer.last(), "httpcli\tUnknown cipher combination: {ECDH,Any,Any,Any}");
  ASSERT_EQ(MakeCipherList({}, &tracer, list), results::kOk);
  EXPECT_EQ(list, "");
  EXPECT_EQ(tracer.last(), "httpcli\tCipher list is set: ");
}

TEST(CipherCombinations, TextFormNamesEachByte) {
  EXPECT_EQ(CipherCombinationToString({1, 1, N, 2}), "{RSA,RSA,None,SHA}");
  EXPECT_EQ(CipherCombinationToString({5, 2, 4, 4}), "{ECDHE,DSS,DES3,SHA384}");
  EXPECT_EQ(CipherCombinationToString({6, 3, 6, 5}), "{Unk,Unk,Unk,Unk}");
  EXPECT_EQ(CipherCombinationToString({0xfe, N, 0, N}), "{Unk,None,Any,None}");
}

TEST(CipherCombinations, MissingTlsFunctionsAreNotSupported) {
  zun::testing::TestTracer tracer;
  std::string list = "kept";
  {
    openssl::testing::ScopedEmptyEntries empty;
    empty.Empty(&openssl::SslFunctions::SSL_get1_supported_ciphers);
    EXPECT_EQ(MakeCipherList({{0, 0, 0, 0}}, &tracer, list), results::kNotSupported);
    // Nothing to check for an empty list.
    EXPECT_EQ(MakeCipherList({}, &tracer, list), results::kOk);
  }
  EXPECT_EQ(list, "");
  EXPECT_EQ(MakeCipherList({{0, 0, 0, 0}}, &tracer, list), results::kOk);
  EXPECT_EQ(list, "DEFAULT");
}

}  // namespace
}  // namespace zun::http_client
