// The trust provider over the trust fixture's images and crafted files: its
// trust results, and the state it keeps until the close.
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::trust_provider {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

class TrustProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetTrustFixture();
    platform::SetTrustDirectory(fixture_->Path("trust"));
  }
  void TearDown() override {
    if (state_ != nullptr) Close();
    platform::SetTrustDirectory("");
  }

  // The verify call's result; its state in state_.
  std::uint32_t Verify(const std::string& path) {
    if (state_ != nullptr) Close();
    const std::u16string wide(path.begin(), path.end());
    WinTrustFileInfo file;
    file.pcwszFilePath = wide.c_str();
    WinTrustData data;
    data.pFile = &file;
    data.dwStateAction = kStateActionVerify;
    const std::int32_t r = WinVerifyTrust(&locator_, kActionGenericVerifyV2, &data);
    state_ = data.hWVTStateData;
    return static_cast<std::uint32_t>(r);
  }
  void Close() {
    WinTrustData data;
    data.dwStateAction = kStateActionClose;
    data.hWVTStateData = state_;
    EXPECT_EQ(WinVerifyTrust(&locator_, kActionGenericVerifyV2, &data), 0);
    EXPECT_EQ(data.hWVTStateData, nullptr);
    state_ = nullptr;
  }

  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  TrustState* state_ = nullptr;
};

// The image's certificate table grown by `tail`; the table ends the file.
Octets GrowTable(Octets image, const Octets& tail) {
  std::uint32_t e_lfanew, size;
  std::memcpy(&e_lfanew, &image[60], 4);
  const std::size_t entry = e_lfanew + 24 + 144;  // the fixture's images are PE32+
  std::memcpy(&size, &image[entry + 4], 4);
  image.insert(image.end(), tail.begin(), tail.end());
  size += static_cast<std::uint32_t>(tail.size());
  std::memcpy(&image[entry + 4], &size, 4);
  return image;
}

TEST_F(TrustProviderTest, TrustResults) {
  testing::TempDir dir;
  Octets flipped = ReadFileBytes(fixture_->Path("good.exe"));
  flipped[0x410] ^= 1;
  WriteFileBytes(dir.Path("flipped.exe"), flipped);
  WriteFileBytes(dir.Path("garbage-table.exe"), GrowTable(ReadFileBytes(fixture_->Path("good.exe")), Octets(16, 0xa5)));
  WriteFileBytes(dir.Path("text.txt"), Octets(100, 'x'));
  Octets package = {'P', 'K', 'C', 'X'};
  const Octets p7 = ReadFileBytes(fixture_->Path("good.p7"));
  package.insert(package.end(), p7.begin(), p7.end());
  WriteFileBytes(dir.Path("package.p7x"), package);
  WriteFileBytes(dir.Path("bad-package.p7x"), {'P', 'K', 'C', 'X', 0x30, 0x03, 1, 2, 3});
  struct Case {
    std::string path;
    std::uint32_t result;
  } cases[] = {
      {fixture_->Path("good.exe"), 0},
      {fixture_->Path("pe.exe"), 0x800B0100},            // TRUST_E_NOSIGNATURE
      {dir.Path("flipped.exe"), 0x80096010},             // TRUST_E_BAD_DIGEST
      {dir.Path("garbage-table.exe"), 0x800B0006},       // DIGSIG_E_DECODE
      {fixture_->Path("foreign.exe"), 0x800B010A},       // CERT_E_CHAINING: its root is unknown
      {fixture_->Path("revoked.exe"), 0},                // revocation is the caller's
      {fixture_->Path("wrong-usage.exe"), 0x800B0110},   // CERT_E_WRONG_USAGE
      {dir.Path("text.txt"), 0x800B0003},                // TRUST_E_SUBJECT_FORM_UNKNOWN
      {dir.Path("package.p7x"), 0},                      // no file digest to compare
      {dir.Path("bad-package.p7x"), 0x800B0006},
      {dir.Path("missing.exe"), 0x80092003},             // CRYPT_E_FILE_ERROR
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Verify(c.path), c.result);
    EXPECT_NE(state_, nullptr);
  }
}

// SHA-384 and SHA-512 have no calculator in the hash holder: the digest
// cannot be compared, which is a failure, not a verdict.
TEST_F(TrustProviderTest, DigestWithoutACalculatorFails) {
  testing::TempDir dir;
  for (const char* hash : {"sha384", "sha512"}) {
    SCOPED_TRACE(hash);
    const std::string out = dir.Path(std::string(hash) + ".exe");
    ASSERT_EQ(testing::RunCommand("osslsigncode sign -certs '" + fixture_->Path("signer-chain.pem") + "' -key '" +
                                  fixture_->Path("signer.key") + "' -h " + hash + " -in '" + fixture_->Path("pe.exe") +
                                  "' -out '" + out + "' >/dev/null 2>&1"),
              0);
    EXPECT_EQ(Verify(out), 0x800B010Bu);  // TRUST_E_FAIL
  }
}

TEST_F(TrustProviderTest, StateHoldsTheSignerAndTheCounterSigner) {
  ASSERT_EQ(Verify(fixture_->Path("good-cs.exe")), 0u);
  CryptProviderData* data = WTHelperProvDataFromStateData(state_);
  ASSERT_NE(data, nullptr);
  CryptProviderSgnr* signer = WTHelperGetProvSignerFromChain(data, 0, false, 0);
  ASSERT_NE(signer, nullptr);
  ASSERT_EQ(signer->csCertChain, 3u);  // signer, intermediate, root
  EXPECT_NE(signer->pasCertChain[0].pCert, nullptr);
  ASSERT_NE(signer->psSigner, nullptr);
  bool counterSignature = false;
  for (std::uint32_t i = 0; i < signer->psSigner->UnauthAttrs.cAttr; ++i) {
    counterSignature |= std::strcmp(signer->psSigner->UnauthAttrs.rgAttr[i].pszObjId, "1.2.840.113549.1.9.6") == 0;
  }
  EXPECT_TRUE(counterSignature);
  CryptProviderSgnr* counter = WTHelperGetProvSignerFromChain(data, 0, true, 0);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->csCertChain, 2u);  // the authority, the root
  EXPECT_EQ(WTHelperGetProvSignerFromChain(data, 0, true, 1), nullptr);
  EXPECT_EQ(WTHelperGetProvSignerFromChain(data, 1, false, 0), nullptr);
  // An unsigned file leaves no signer's chain.
  ASSERT_EQ(Verify(fixture_->Path("pe.exe")), 0x800B0100u);
  data = WTHelperProvDataFromStateData(state_);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(WTHelperGetProvSignerFromChain(data, 0, false, 0), nullptr);
  EXPECT_EQ(WTHelperProvDataFromStateData(nullptr), nullptr);
}

TEST_F(TrustProviderTest, RefusesOtherActionsAndMissingStructures) {
  WinTrustData data;
  data.dwStateAction = kStateActionVerify;
  EXPECT_EQ(WinVerifyTrust(&locator_, kActionGenericVerifyV2, &data), 87);
  const Guid other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(WinVerifyTrust(&locator_, other, &data), trust_results::kActionUnknown);
  EXPECT_EQ(WinVerifyTrust(&locator_, kActionGenericVerifyV2, nullptr), 87);
}

}  // namespace
}  // namespace zun::filesystem_services::trust_provider
