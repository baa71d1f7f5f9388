// The signing fixture of the signature reader's tests, benchmarks and fuzz
// seeds: a small test PKI and PE images signed by osslsigncode, made at test
// time by make_signing_fixture.sh (its header lists the files). It is made
// once per build tree and shared by the test processes that run at the same
// time; keys never leave that directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zun::filesystem_services::testing {

// The osslsigncode the fixture needs: the built-in time-stamping authority
// came with 2.6.
inline constexpr const char* kNeededOsslsigncode = "2.6";

// Empty when openssl, osslsigncode 2.6 or later and both mingw compilers are
// there; otherwise what is missing, naming the version needed.
std::string MissingSigningTools();

struct SigningFixture {
  std::string dir;

  std::string Path(std::string_view name) const { return dir + "/" + std::string(name); }
  std::vector<std::uint8_t> Read(std::string_view name) const;
};

// The fixture, made on first use. Throws std::runtime_error when it cannot be
// made (check MissingSigningTools first).
const SigningFixture& GetSigningFixture();
// The trust fixture of make_trust_pki.sh (its header lists the files): a test
// PKI with an intermediate, expired, revoked and wrong-usage signers, a
// foreign root, CRLs, and images signed with each.
const SigningFixture& GetTrustFixture();
// The long-chain fixture of make_long_chain.sh (its header lists the files):
// a root with 65 CAs in a line below it, code signers under the last three,
// and an image signed with a chain of 66 certificates.
const SigningFixture& GetLongChainFixture();

// Runs `command` through /bin/sh and answers its exit status; standard output
// goes to `output` when given.
int RunCommand(const std::string& command, std::string* output = nullptr);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A directory of its own under the temporary directory, removed with its
// content when the object ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The trust fixture's images whose verdict is compared with the peer's: each
// path and whether the two differ by design (an MD5 certificate signature
// below the root refused here; a SHA-1 chain of RSA-1024 keys that the
// peer's OpenSSL refuses, accepted here). A copy of good-ts.exe with a byte
// flipped is made in `dir` for the table.
struct PeerCase {
  std::string path;
  bool namedDisagreement;
};
std::vector<PeerCase> PeerTable(const SigningFixture& trust, const TempDir& dir);
// Whether `osslsigncode verify` trusts `path` with the trust fixture's root
// and CRL.
bool PeerVerifies(const SigningFixture& trust, const std::string& path);

// Runs `body` in a forked child (for a switch to another user) and answers
// its result as the child's exit status, 100 when the child did not exit.
int InChild(const std::function<int()>& body);

// An unsigned cabinet (gcab, dir/plain.cab: a.txt of 30,000 'a') and an
// installer database embedding it (wixl, dir/plain.msi), made in `dir`;
// false when gcab or wixl is missing.
bool MakeCabinetAndDatabase(const TempDir& dir);

// osslsigncode's digest of a signed file, lower-case hex ("" when it gives
// none): "Calculated DigitalSignature" of installer databases (whose
// "Calculated message digest" is another value), "Calculated message
// digest" of the others.
std::string PeerDigest(const std::string& path);

}  // namespace zun::filesystem_services::testing

// Skips the current test when the signing tools are missing.
#define ZUN_REQUIRE_SIGNING_TOOLS()                                                    \
  do {                                                                                 \
    const std::string zun_missing_ = ::zun::filesystem_services::testing::MissingSigningTools(); \
    if (!zun_missing_.empty()) GTEST_SKIP() << zun_missing_;                           \
  } while (0)
