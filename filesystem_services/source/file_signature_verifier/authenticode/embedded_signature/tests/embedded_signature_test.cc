// A file's embedded signature by name through the trust provider, over the
// trust fixture's images and a cabinet and database signed at test time:
// verdicts, result flags, the caller's verifier, revocation, a provider that
// cannot read the file and a certificate layer that is missing.
#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/openssl/binding_testing.h"
#include "platform/trust/trust_settings.h"
#include "zun/file_signature/certificate_verifier.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

class AnswerVerifier final : public ICertificateVerifier {
 public:
  explicit AnswerVerifier(std::int32_t answer) : answer_(answer) {}
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  result_t QueryInterface(iid_t, void** out) override {
    *out = nullptr;
    return results::kNoInterface;
  }
  result_t CheckCertificate(const CertificateInfo& request, CertificateStatus& status) override {
    kinds.push_back(request.chainType);
    status.result = answer_;
    return results::kOk;
  }
  std::vector<chain_type> kinds;

 private:
  std::int32_t answer_;
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class EmbeddedSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetTrustFixture();
    platform::SetTrustDirectory(fixture_->Path("trust"));
    platform::SetCrlDirectory(fixture_->Path("crl"));
  }
  void TearDown() override {
    platform::SetTrustDirectory("");
    platform::SetCrlDirectory("");
  }

  struct Outcome {
    result_t result;
    std::uint32_t flags;
    std::u16string commonName;
    std::u16string serialNumber;
    std::uint64_t signingTime;
    std::uint64_t validTo;
  };

  Outcome Verify(const std::string& path, std::uint32_t verificationFlags = 0,
                 ICertificateVerifier* verifier = nullptr, std::uint32_t flagsBefore = 0) {
    mark_ = locator_.tracer.lines().size();
    VerificationParams2 params;
    params.verificationFlags = verificationFlags;
    params.certificateVerifier = verifier;
    VerificationResults2 results;
    results.flags = flagsBefore;
    VerificationData data(&params, &results);
    SignatureProcessor processor(&locator_);
    const result_t r = VerifyEmbeddedSignature(processor, wstring_t(Wide(path).c_str()), data);
    return {r, results.flags, std::u16string(results.commonName.view()),
            std::u16string(results.serialNumber.view()), results.signingTime, results.validTo};
  }
  std::string Lines() const {
    std::string all;
    const auto lines = locator_.tracer.lines();
    for (std::size_t i = mark_; i < lines.size(); ++i) all += lines[i].text + "\n";
    return all;
  }
  std::string Sign(const std::string& in, const std::string& out) {
    EXPECT_EQ(RunCommand("osslsigncode sign -certs '" + fixture_->Path("signer-chain.pem") + "' -key '" +
                         fixture_->Path("signer.key") + "' -h sha256 -in '" + in + "' -out '" + out +
                         "' >/dev/null 2>&1"),
              0);
    return out;
  }
  // Runs `body` in a child process; its exit status (0: as expected).
  static int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  std::size_t mark_ = 0;
};

TEST_F(EmbeddedSignatureTest, VerdictsOfTheFixtureImages) {
  testing::TempDir dir;
  Octets flipped = ReadFileBytes(fixture_->Path("good.exe"));
  flipped[0x410] ^= 1;
  WriteFileBytes(dir.Path("flipped.exe"), flipped);
  WriteFileBytes(dir.Path("text.txt"), Octets(100, 'x'));
  struct Case {
    std::string path;
    std::uint32_t verificationFlags;
    result_t result;
    std::uint32_t flags;
  } cases[] = {
      {fixture_->Path("good.exe"), 0, 0, 5},
      {fixture_->Path("good-ts.exe"), 0, 0, 5},
      {dir.Path("flipped.exe"), 0, 1, 0xa1},
      {fixture_->Path("pe.exe"), 0, 1, 0},
      {fixture_->Path("foreign.exe"), 0, 1, 0x41},
      {fixture_->Path("revoked.exe"), 0, 1, 0x43},
      {fixture_->Path("revoked.exe"), verification_flags::kNoRevocationCheck, 0, 5},
      {fixture_->Path("expired-nots.exe"), 0, 1, 0x11},
      {dir.Path("text.txt"), 0, 1, 0xa1},  // a form the provider does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome out = Verify(c.path, c.verificationFlags);
    EXPECT_EQ(out.result, c.result) << Lines();
    EXPECT_EQ(out.flags, c.flags) << Lines();
  }
}

TEST_F(EmbeddedSignatureTest, TrustedSignatureCarriesTheSignersTexts) {
  const Outcome out = Verify(fixture_->Path("good-cs.exe"));
  ASSERT_EQ(out.result, 0) << Lines();
  EXPECT_EQ(out.flags, 5u);
  EXPECT_EQ(out.commonName, u"Trust Test Signer");
  EXPECT_FALSE(out.serialNumber.empty());
  EXPECT_NE(out.validTo, 0u);
  // The PKCS#9 counter-signature's signing time, made at fixture time.
  EXPECT_NE(out.signingTime, 0u) << Lines();
  EXPECT_NE(Lines().find("crypt\tembedded signature verification for \"" + fixture_->Path("good-cs.exe") + "\""),
            std::string::npos);
  EXPECT_NE(Lines().find("crypt\tsystem embedded signature verification result: 0\n"), std::string::npos);
  EXPECT_NE(Lines().find("crypt\tverification result flags: 5\n"), std::string::npos);
}

TEST_F(EmbeddedSignatureTest, CallersVerifierDecides) {
  AnswerVerifier distrust(CertificateStatus::kDistrusted);
  Outcome out = Verify(fixture_->Path("good.exe"), 0, &distrust);
  EXPECT_EQ(out.result, 1) << Lines();
  EXPECT_EQ(out.flags, 0x49u);
  EXPECT_EQ(distrust.kinds.size(), 3u);  // signer, intermediate, root
  AnswerVerifier trust(CertificateStatus::kExplicitlyTrusted);
  out = Verify(fixture_->Path("good-ts.exe"), 0, &trust);
  EXPECT_EQ(out.result, 0) << Lines();
  EXPECT_EQ(out.flags, 0x0du);
  // The time-stamp signer's chain is asked too.
  ASSERT_GT(trust.kinds.size(), 3u);
  EXPECT_EQ(trust.kinds.back(), chain_type::Timestamp);
  // A revoked signer is not checked for revocation once the caller decided.
  AnswerVerifier no_objection(CertificateStatus::kNoObjection);
  out = Verify(fixture_->Path("revoked.exe"), 0, &no_objection);
  EXPECT_EQ(out.flags, 5u) << Lines();
}

TEST_F(EmbeddedSignatureTest, SignedCabinetAndDatabase) {
  if (RunCommand("command -v gcab >/dev/null && command -v wixl >/dev/null") != 0) {
    GTEST_SKIP() << "gcab and wixl are needed";
  }
  testing::TempDir dir;
  WriteFileBytes(dir.Path("a.txt"), Octets(30000, 'a'));
  ASSERT_EQ(RunCommand("cd '" + dir.path() + "' && gcab -c plain.cab a.txt >/dev/null 2>&1"), 0);
  const std::string cab = Sign(dir.Path("plain.cab"), dir.Path("signed.cab"));
  Outcome out = Verify(cab);
  EXPECT_EQ(out.result, 0) << Lines();
  EXPECT_EQ(out.flags, 5u);
  Octets flipped = ReadFileBytes(cab);
  flipped[100] ^= 1;
  WriteFileBytes(dir.Path("flipped.cab"), flipped);
  out = Verify(dir.Path("flipped.cab"));
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.flags, 0xa1u) << Lines();
  out = Verify(dir.Path("plain.cab"));
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.flags, 0u);

  const std::string wxs =
      "<?xml version='1.0'?><Wix xmlns='http://schemas.microsoft.com/wix/2006/wi'>"
      "<Product Id='*' Name='T' Language='1033' Version='1.0.0' Manufacturer='T' "
      "UpgradeCode='12345678-1234-1234-1234-123456789012'><Package InstallerVersion='200' Compressed='yes'/>"
      "<Media Id='1' Cabinet='a.cab' EmbedCab='yes'/><Directory Id='TARGETDIR' Name='SourceDir'>"
      "<Directory Id='ProgramFilesFolder'><Directory Id='D' Name='T'><Component Id='C' Guid='*'>"
      "<File Id='F' Source='a.txt'/></Component></Directory></Directory></Directory>"
      "<Feature Id='M' Level='1'><ComponentRef Id='C'/></Feature></Product></Wix>";
  WriteFileBytes(dir.Path("t.wxs"), Octets(wxs.begin(), wxs.end()));
  ASSERT_EQ(RunCommand("cd '" + dir.path() + "' && wixl -o plain.msi t.wxs >/dev/null 2>&1"), 0);
  const std::string msi = Sign(dir.Path("plain.msi"), dir.Path("signed.msi"));
  out = Verify(msi);
  EXPECT_EQ(out.result, 0) << Lines();
  EXPECT_EQ(out.flags, 5u);
  out = Verify(dir.Path("plain.msi"));
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.flags, 0u);
}

// Our verdict (trusted or not) against osslsigncode verify's exit status on
// the same file, with the same root and CRL. Two disagreements are ours by
// design: an MD5 certificate signature below the root is refused here, and
// the peer's OpenSSL refuses a SHA-1 chain of RSA-1024 keys that stays
// accepted here.
TEST_F(EmbeddedSignatureTest, VerdictsAgreeWithThePeer) {
  testing::TempDir dir;
  Octets flipped = ReadFileBytes(fixture_->Path("good-ts.exe"));
  flipped[0x410] ^= 1;
  WriteFileBytes(dir.Path("flipped.exe"), flipped);
  struct Case {
    std::string path;
    bool named_disagreement;
  } cases[] = {
      {fixture_->Path("good.exe"), false},         {fixture_->Path("good-ts.exe"), false},
      {fixture_->Path("good-cs.exe"), false},      {fixture_->Path("revoked.exe"), false},
      {fixture_->Path("foreign.exe"), false},      {fixture_->Path("wrong-usage.exe"), false},
      {fixture_->Path("expired-nots.exe"), false}, {fixture_->Path("expired-ts.exe"), false},
      {fixture_->Path("expired-selfts.exe"), false}, {fixture_->Path("pe.exe"), false},
      {fixture_->Path("expired-cs.exe"), false},   {fixture_->Path("expired-latets.exe"), false},
      {dir.Path("flipped.exe"), false},            {fixture_->Path("md5-cert.exe"), true},
      {fixture_->Path("sha1-1024.exe"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const bool ours = Verify(c.path).result == 0;
    const bool peer = RunCommand("osslsigncode verify -CAfile '" + fixture_->Path("root.crt") + "' -TSA-CAfile '" +
                                 fixture_->Path("root.crt") + "' -CRLfile '" + fixture_->Path("intermediate.crl") +
                                 "' -in '" + c.path + "' >/dev/null 2>&1") == 0;
    if (c.named_disagreement) {
      EXPECT_NE(ours, peer);
    } else {
      EXPECT_EQ(ours, peer) << Lines();
    }
  }
}

// Run alone in a process of its own by the test below: the certificate
// layer's availability is decided once per process, at the first call.
TEST_F(EmbeddedSignatureTest, DISABLED_WithoutCertificateLayer) {
  openssl::testing::ScopedEmptyEntries none(openssl::Library::kCrypto);
  const Outcome out = Verify(fixture_->Path("good.exe"));
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.flags, 0x20u);
  EXPECT_NE(Lines().find("crypt\tsystem embedded signature verification result: 5023\n"), std::string::npos)
      << Lines();
}

TEST_F(EmbeddedSignatureTest, MissingCertificateLayerIsAnInvalidStateVerdict) {
  const int status = InChild([] {
    ::execl("/proc/self/exe", "embedded_signature_test", "--gtest_also_run_disabled_tests",
            "--gtest_filter=EmbeddedSignatureTest.DISABLED_WithoutCertificateLayer", static_cast<char*>(nullptr));
    return 3;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(EmbeddedSignatureTest, FileTheProviderCannotReadLeavesTheFlags) {
  const Outcome missing = Verify("/nonexistent/file.exe", 0, nullptr, 0x1234);
  EXPECT_EQ(missing.result, static_cast<result_t>(0x80000045));
  EXPECT_EQ(missing.flags, 0x1234u);
  EXPECT_NE(Lines().find("crypt\tError -2147483579: cannot access verified file\n"), std::string::npos) << Lines();
  if (::geteuid() != 0) GTEST_SKIP() << "a mode-000 file needs a switch to another user";
  testing::TempDir dir;
  const std::string path = dir.Path("closed.exe");
  WriteFileBytes(path, ReadFileBytes(fixture_->Path("good.exe")));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const int status = InChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    const Outcome out = Verify(path, 0, nullptr, 0x1234);
    return out.result == static_cast<result_t>(0x80000045) && out.flags == 0x1234 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
