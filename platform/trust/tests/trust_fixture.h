// The trust layer's tests: the trust fixture's certificates as contexts, and
// the layer's settings pointed at the fixture for the life of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/trust/cert_context.h"
#include "platform/trust/trust_settings.h"

namespace zun::platform::testing {

// DER bytes of a PEM certificate file.
inline std::vector<std::uint8_t> CertificateDer(const std::string& pem) {
  std::string der;
  filesystem_services::testing::RunCommand("openssl x509 -in '" + pem + "' -outform DER", &der);
  return std::vector<std::uint8_t>(der.begin(), der.end());
}

class TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &filesystem_services::testing::GetTrustFixture();
    SetTrustDirectory(fixture_->Path("trust"));
    SetDistrustDirectory("");
    SetCrlDirectory("");
  }
  void TearDown() override {
    for (const CertContext* context : contexts_) CertFreeCertificateContext(context);
    SetTrustDirectory("");
    SetDistrustDirectory("");
    SetCrlDirectory("");
  }

  // The context of the fixture's NAME.crt, freed after the test.
  const CertContext* Context(const std::string& name) {
    const std::vector<std::uint8_t> der = CertificateDer(fixture_->Path(name + ".crt"));
    const CertContext* context = CertCreateCertificateContext(kX509AsnEncoding | kPkcs7AsnEncoding,
                                                              der.data(), der.size());
    EXPECT_NE(context, nullptr) << name;
    contexts_.push_back(context);
    return context;
  }

  const filesystem_services::testing::SigningFixture* fixture_ = nullptr;
  std::vector<const CertContext*> contexts_;
};

}  // namespace zun::platform::testing
