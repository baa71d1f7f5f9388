// The processor's pieces that need no signature: the verdict flags, the
// combination of custom answers, and the signer certificate's texts.
#include <gtest/gtest.h>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

// Each row gives a trust code, a custom decision and the expiry switch, with the flags they must
// produce. The custom decision 3 shows as the bit 0x08: success turns from 0x05 into 0x0d, while 1
// leaves it at 0x05. The switch matters for 0x800B0101, which gives 0x11 without it and 0x03 with
// it.
TEST(TrustResultFlags, Table) {
  struct Case {
    std::uint32_t trust;
    std::uint32_t custom;
    bool customExpiry;
    std::uint32_t flags;
  } cases[] = {
      {0, 0, false, 0x05},          {0, 3, false, 0x0d},          {0, 1, false, 0x05},
      {0x80096002, 0, false, 0xa1}, {0x80096010, 0, false, 0xa1}, {0x80096004, 0, false, 0x20},
      {0x800B0100, 0, false, 0x00}, {0x800B0101, 0, false, 0x11}, {0x800B0101, 0, true, 0x03},
      {0x800B0104, 0, false, 0xa1}, {0x800B0108, 0, false, 0xa1}, {0x800B0109, 0, false, 0x41},
      {0x800B010A, 0, false, 0x41}, {0x800B010B, 0, false, 0x20}, {0x800B010C, 0, false, 0x03},
      {0x800B0110, 0, false, 0xa1}, {0x800B0111, 3, false, 0x49}, {0x800B0112, 0, false, 0x41},
      {0x80092003, 0, false, 0x20}, {0x800B0004, 0, false, 0x41}, {0x800B000B, 0, false, 0x20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrustResultToResultFlags(c.trust, c.custom, c.customExpiry), c.flags)
        << std::hex << c.trust;
  }
}

// The answers are folded one at a time, so their order counts. In {3, 0, 3} the 0 stays although a
// 3 follows, and in {2, 0, 3} the first 2 outlasts both later answers. A 3 in turn survives a
// later 1, as {1, 3, 1} shows.
TEST(CustomDecision, AnswersCombineInChainOrder) {
  struct Case {
    std::vector<std::int32_t> answers;
    std::int32_t decision;
  } cases[] = {
      {{1, 3, 1}, 3}, {{3, 0, 3}, 0}, {{3, 2, 3}, 2}, {{1, 1, 1}, 1},
      {{2, 0, 3}, 2}, {{1, 7, 1}, 1},  // an unknown answer changes nothing
  };
  for (const Case& c : cases) {
    std::int32_t decision = CertificateStatus::kNoObjection;
    for (std::int32_t answer : c.answers) decision = CombineCustomDecision(decision, answer);
    EXPECT_EQ(decision, c.decision);
  }
}

// Makes throwaway certificates with openssl and owns their contexts until the test ends.
class CertificateDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // layer.
    ASSERT_TRUE(LoadCryptFunctions());
  }
  void TearDown() override {
    for (const auto* context : contexts_) platform::CertFreeCertificateContext(context);
  }
  // Makes a self-signed certificate, so its issuer equals its subject. The context stays with the
  // fixture and a test must not free it. The subject goes into a single-quoted shell argument and
  // so cannot hold a single quote.
  const platform::CertContext* Made(const std::string& subject, const std::string& serial = "0x0201") {
    testing::TempDir dir;
    std::string der;
    testing::RunCommand("openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + dir.Path("k") +
                            "' -subj '" + subject + "' -set_serial " + serial +
                            " -days 1 -outform DER 2>/dev/null",
                        &der);
    const auto* context = platform::CertCreateCertificateContext(
        platform::kX509AsnEncoding, reinterpret_cast<const std::uint8_t*>(der.data()), der.size());
    EXPECT_NE(context, nullptr);
    contexts_.push_back(context);
    return context;
  }
  std::vector<const platform::CertContext*> contexts_;
};

// Without O the organization is taken from OU, and without CN the display name is.
TEST_F(CertificateDataTest, NamesSerialAndOrganizationFallBack) {
  VerificationResults results;
  GetCertificateNames(results, Made("/C=DE/OU=Unit Only/CN=Some Signer"));
  EXPECT_EQ(results.displayName.view(), u"Some Signer");
  EXPECT_EQ(results.commonName.view(), u"Some Signer");
  EXPECT_EQ(results.organization.view(), u"Unit Only");
  // The serial 0x0201, held as 01 02: "01 02".
  EXPECT_EQ(results.serialNumber.view(), u"01 02");
  // The same results object is filled again: the common name must come back empty, not keep "Some
  // Signer" from the first call.
  GetCertificateNames(results, Made("/C=DE/O=Org/OU=Unit"));
  EXPECT_EQ(results.organization.view(), u"Org");
  EXPECT_EQ(results.commonName.view(), u"");
  EXPECT_EQ(results.displayName.view(), u"Unit");
}

TEST_F(CertificateDataTest, AdditionalInfoAndValidity) {
  zun::testing::TestTracer tracer;
  AdditionalSignatureInfo info;
  const auto* context = Made("/C=DE/O=Org/CN=Leaf");
  GetAdditionalSignatureInfo(&tracer, info, context);
  // The text runs in the reverse of the order in which the subject was given: /C/O/CN reads CN, O,
  // C.
  EXPECT_EQ(info.subject.view(), u"CN=Leaf, O=Org, C=DE");
  EXPECT_EQ(info.issuer.view(), u"CN=Leaf, O=Org, C=DE");
  EXPECT_EQ(info.hasThumbprint, 1u);
  EXPECT_EQ(info.thumbprint.size(), 20u);
  EXPECT_EQ(info.hasPublicKey, 1u);
  EXPECT_EQ(info.publicKey.size(), context->publicKey.size());
  std::uint64_t from = 0, to = 0;
  // A custom end date earlier than NotAfter is traced, not used.
  GetSignatureValidityTime(context, &tracer, context->notAfter - 1, from, to);
  EXPECT_EQ(from, context->notBefore);
  EXPECT_EQ(to, context->notAfter);
  // The validity line must be the last one traced, since only that line is looked at.
  EXPECT_NE(tracer.last().find("result validFrom = "), std::string::npos);
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
