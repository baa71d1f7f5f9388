// A file's embedded signature by name through the trust provider, over the
// trust fixture's images and a cabinet and database signed at test time:
// verdicts, result flags, the caller's verifier, revocation, a provider that
// cannot read the file and a certificate layer that is missing.
#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

using testing::InChild;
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
  testing::TempDir dir;
  if (!testing::MakeCabinetAndDatabase(dir)) GTEST_SKIP() << "gcab and wixl are needed";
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
  for (const testing::PeerCase& c : testing::PeerTable(*fixture_, dir)) {
    SCOPED_TRACE(c.path);
    const bool ours = Verify(c.path).result == 0;
    const bool peer = testing::PeerVerifies(*fixture_, c.path);
    if (c.namedDisagreement) {
      EXPECT_NE(ours, peer);
    } else {
      EXPECT_EQ(ours, peer) << Lines();
    }
  }
}

// The section `name` of a PE image (long names through the COFF string
// table), empty when the image has none or the
// section lies outside the file.
Octets PeSection(const Octets& image, const std::string& name) {
  auto u16 = [&](std::size_t at) { return at + 2 <= image.size() ? image[at] | image[at + 1] << 8 : 0u; };
  auto u32 = [&](std::size_t at) {
    return at + 4 <= image.size() ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16 : 0u;
  };
  const std::size_t pe = u32(0x3c);
  if (u32(pe) != 0x4550) return {};
  const std::size_t sections = u16(pe + 6);
  const std::size_t table = pe + 24 + u16(pe + 20);
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t header = table + i * 40;
    if (header + 40 > image.size()) return {};
    std::string section_name(reinterpret_cast<const char*>(&image[header]),
                             std::find(&image[header], &image[header + 8], 0) - &image[header]);
    // A name longer than eight bytes is "/" and its offset in the COFF
    // string table, which follows the symbol table.
    if (section_name.size() > 1 && section_name[0] == '/') {
      const std::uint64_t at = std::uint64_t(u32(pe + 12)) + std::uint64_t(u32(pe + 16)) * 18 +
                               std::strtoull(section_name.c_str() + 1, nullptr, 10);
      if (at >= image.size()) continue;
      const auto start = image.begin() + static_cast<std::ptrdiff_t>(at);
      section_name.assign(start, std::find(start, image.end(), 0));
    }
    if (section_name != name) continue;
    const std::uint64_t size = std::min(u32(header + 8), u32(header + 16)), offset = u32(header + 20);
    if (offset + size > image.size()) return {};
    return Octets(image.begin() + offset, image.begin() + offset + size);
  }
  return {};
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Debian's signed EFI binaries, which scripts/fetch-fixtures.sh unpacks into
// ZUN_FIXTURES (else ~/.cache/zun-fixtures), each and a copy with a byte of
// its image flipped, against osslsigncode verify; both trust the Debian
// Secure Boot CA alone, taken from shim's built-in vendor certificate.
TEST_F(EmbeddedSignatureTest, DebianEfiVerdictsAgreeWithThePeer) {
  const char* configured = std::getenv("ZUN_FIXTURES");
  const char* home = std::getenv("HOME");
  const std::filesystem::path root =
      configured && *configured ? std::filesystem::path(configured)
                                : std::filesystem::path(home ? home : "") / ".cache/zun-fixtures";
  std::vector<std::filesystem::path> images;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file() && (name.ends_with(".efi.signed") || name.ends_with(".efi"))) {
      images.push_back(it->path());
    }
  }
  std::sort(images.begin(), images.end());
  const auto shim = std::find_if(images.begin(), images.end(),
                                 [](const auto& path) { return path.filename() == "shimx64.efi.signed"; });
  if (shim == images.end()) {
    GTEST_SKIP() << "no signed shim under " << root << "; scripts/fetch-fixtures.sh fetches Debian's EFI binaries";
  }

  // shim's vendor certificate section: four 32-bit little-endian fields
  // (authorized size, deauthorized size, authorized offset, deauthorized
  // offset) and the data; the authorized entry is the CA's DER certificate.
  const Octets vendor = PeSection(ReadFileBytes(shim->string()), ".vendor_cert");
  ASSERT_GE(vendor.size(), 16u);
  auto field = [&](std::size_t at) {
    return std::uint32_t(vendor[at]) | std::uint32_t(vendor[at + 1]) << 8 | std::uint32_t(vendor[at + 2]) << 16 |
           std::uint32_t(vendor[at + 3]) << 24;
  };
  const std::uint64_t ca_size = field(0), ca_offset = field(8);
  ASSERT_GT(ca_size, 0u);
  ASSERT_LE(ca_offset + ca_size, vendor.size());
  testing::TempDir dir;
  WriteFileBytes(dir.Path("ca.der"), Octets(vendor.begin() + ca_offset, vendor.begin() + ca_offset + ca_size));
  ASSERT_EQ(::mkdir(dir.Path("trust").c_str(), 0700), 0);
  const std::string ca = dir.Path("trust/debian-secure-boot-ca.pem");
  std::string subject;
  ASSERT_EQ(RunCommand("openssl x509 -inform der -in " + ShellQuoted(dir.Path("ca.der")) + " -out " + ShellQuoted(ca) +
                           " && openssl x509 -in " + ShellQuoted(ca) + " -noout -subject",
                       &subject),
            0);
  EXPECT_NE(subject.find("Debian Secure Boot CA"), std::string::npos) << subject;
  platform::SetTrustDirectory(dir.Path("trust"));
  platform::SetCrlDirectory("");

  // shim's table holds two entries, which the peer refuses as a corrupted
  // table; here the first is verified and its chain ends at a CA other than
  // Debian's, so both refuse, ours by the chain.
  const std::string two_entry_table = "shimx64.efi.signed";
  for (const auto& image : images) {
    Octets flipped = ReadFileBytes(image.string());
    flipped[flipped.size() / 2] ^= 1;
    const std::string copy = dir.Path(image.filename().string() + ".flipped");
    WriteFileBytes(copy, flipped);
    for (const std::string& path : {image.string(), copy}) {
      SCOPED_TRACE(path);
      const Outcome out = Verify(path);
      const bool ours = out.result == 0;
      const bool peer = RunCommand("osslsigncode verify -CAfile " + ShellQuoted(ca) + " -in " + ShellQuoted(path) +
                                   " >/dev/null 2>&1") == 0;
      std::printf("%s: ours %d (flags 0x%x), osslsigncode %s\n", std::filesystem::path(path).filename().c_str(),
                  out.result, out.flags, peer ? "verified" : "refused");
      EXPECT_EQ(ours, peer) << Lines();
      if (path == copy) {
        EXPECT_FALSE(ours) << Lines();
      } else if (image.filename() == two_entry_table) {
        EXPECT_EQ(out.flags, 0x41u) << Lines();
      }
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
