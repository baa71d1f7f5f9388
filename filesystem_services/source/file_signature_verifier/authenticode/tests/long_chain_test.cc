// A signature osslsigncode made with a chain of 66 certificates (a root, 64
// CAs and the signer), judged by VerifySignedData: a failure far up the
// chain is as much a failure as one near the signer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

class LongChainSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetLongChainFixture();
    platform::SetCrlDirectory("");
    platform::SetDistrustDirectory("");
  }
  void TearDown() override { platform::SetTrustDirectory(""); }

  result_t Verify(const std::string& name) {
    const std::vector<std::uint8_t> signature = fixture_->Read(name + ".p7");
    params_ = VerificationParams2();
    results_ = VerificationResults2();
    params_.verificationFlags = verification_flags::kNoRevocationCheck;
    VerificationData data(&params_, &results_);
    SignatureProcessor processor(&locator_);
    return processor.VerifySignedData({signature.data(), signature.size()}, data);
  }

  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  VerificationParams2 params_;
  VerificationResults2 results_;
};

TEST_F(LongChainSignatureTest, TrustedOnlyThroughATrustedRoot) {
  testing::TempDir empty;
  struct Case {
    const char* name;
    bool rootTrusted;
    result_t result;
    std::uint32_t flags;
  } cases[] = {
      {"long", true, 0, 0x5},
      {"long", false, 1, 0x41},
      {"long-forged", true, 1, 0x20},  // ca-1's signature, just below the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.rootTrusted ? " trusted" : " untrusted"));
    platform::SetTrustDirectory(c.rootTrusted ? fixture_->Path("trust") : empty.path());
    EXPECT_EQ(Verify(c.name), c.result);
    EXPECT_EQ(results_.flags, c.flags);
  }
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
