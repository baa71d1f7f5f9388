/*
 * Empties one entry of the OpenSSL binding and checks that the answer turns false, then true again
 * once the scope has ended.
 */
#include "platform/trust/trust_functions.h"

#include <gtest/gtest.h>

#include "platform/openssl/binding_testing.h"

namespace zun::platform {
namespace {

TEST(TrustFunctions, AvailableOnlyWithEveryEntryTheLayerCalls) {
  EXPECT_TRUE(TrustFunctionsAvailable());
  {
    openssl::testing::ScopedEmptyEntries missing;
    missing.Empty(&openssl::CryptoFunctions::X509_CRL_get0_by_serial);
    EXPECT_FALSE(TrustFunctionsAvailable());
  }
  EXPECT_TRUE(TrustFunctionsAvailable());
}

}  // namespace
}  // namespace zun::platform
