/*
 * Tests chain building, the chain policies and the revocation check on fixture certificates and on
 * ones issued during the test. CertChainTest holds a memory store and the latest chain: a test
 * fills the store, then Judge builds a chain and asks a policy for its status. IssuedChainTest
 * adds certificates made with the openssl command, and LongChainTest a line of CAs around the
 * length limit. RevocationTest builds no chain and passes its contexts as an array. Trust,
 * distrust and CRL directories must be set before the verdict they are to affect.
 */
#include "platform/trust/cert_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/trust/cert_revocation.h"
#include "platform/trust/tests/trust_fixture.h"
#include "platform/time/file_time.h"

namespace zun::platform {
namespace {

using testing::TrustTest;

// Owns one store and one chain at a time. After a verdict chain_ stays readable until the next
// Judge call or TearDown frees it.
class CertChainTest : public TrustTest {
 protected:
  void SetUp() override {
    TrustTest::SetUp();
    // A skip in the base SetUp returns just from that function, so it has to be tested here.
    // TearDown still runs then, with store_ and chain_ null.
    if (IsSkipped()) return;
    store_ = CertOpenStore(kCertStoreProvMemory, kX509AsnEncoding, 0, kCertStoreCreateNewFlag,
                           nullptr);
  }
  void TearDown() override {
    CertFreeCertificateChain(chain_);
    CertCloseStore(store_, kCertCloseStoreForceFlag);
    TrustTest::TearDown();
  }

  void Add(const std::string& name) {
    // A failed ASSERT leaves this helper but not the calling test, which runs on without the
    // certificate.
    ASSERT_TRUE(CertAddCertificateContextToStore(store_, Context(name), kCertStoreAddNewer, nullptr));
  }

  // The policy's verdict on the chain of NAME.crt.
  std::uint32_t Verdict(const std::string& name,
                        std::uintptr_t policy = kCertChainPolicyAuthenticode,
                        const std::uint64_t* time = nullptr) {
    return Judge(Context(name), policy, time).dwError;
  }

  // The policy's status on the chain of `certificate`, kept in chain_.
  CertChainPolicyStatus Judge(const CertContext* certificate,
                              std::uintptr_t policy = kCertChainPolicyAuthenticode,
                              const std::uint64_t* time = nullptr) {
    CertFreeCertificateChain(chain_);
    // Cleared so that a failed build leaves no pointer to the freed chain for a later free.
    chain_ = nullptr;
    CertChainPolicyStatus status;
    // A value no case expects: a policy call that leaves dwError unwritten, or a chain that was
    // not built, cannot pass for the success value 0.
    status.dwError = 0xFFFFFFFF;
    // A given time goes together with kCertChainTimestampTime; without one the flags are 0.
    EXPECT_TRUE(CertGetCertificateChain(nullptr, certificate, time, store_, nullptr,
                                        time ? kCertChainTimestampTime : 0, nullptr, &chain_));
    // ASSERT macros need a function returning void, so a missing chain is handled by hand.
    if (chain_ == nullptr) return status;
    CertChainPolicyPara para;
    EXPECT_TRUE(CertVerifyCertificateChainPolicy(policy, chain_, &para, &status));
    return status;
  }

  CertStore* store_ = nullptr;
  const CertChainContext* chain_ = nullptr;
};

// The rows share one store but each builds its own chain. "signer" passes the code-signing policy
// and fails the timestamp one with 0x800B0110, so the usage is judged by policy. "foreign" gives
// 0x800B0109 although its root is in the store: being there does not make a root trusted.
TEST_F(CertChainTest, PoliciesMapWhatOpensslFinds) {
  Add("intermediate");
  Add("foreign-root");
  struct Case {
    const char* name;
    std::uintptr_t policy;
    std::uint32_t error;
  } cases[] = {
      {"signer", kCertChainPolicyAuthenticode, 0},
      {"tsa", kCertChainPolicyAuthenticodeTs, 0},
      {"signer", kCertChainPolicyAuthenticodeTs, 0x800B0110},
      {"server", kCertChainPolicyAuthenticode, 0x800B0110},
      {"expired", kCertChainPolicyAuthenticode, 0x800B0101},
      {"foreign", kCertChainPolicyAuthenticode, 0x800B0109},
      // A CA certificate has no extended key usage: any use passes.
      {"intermediate", kCertChainPolicyAuthenticode, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Verdict(c.name, c.policy), c.error) << c.name;
  }
}

TEST_F(CertChainTest, ChainRunsFromTheEndCertificateToTheTrustedRoot) {
  Add("intermediate");
  // This call also builds the chain_ examined below; it is an ASSERT because chain_ is
  // dereferenced next.
  ASSERT_EQ(Verdict("signer"), 0u);
  ASSERT_EQ(chain_->chains.size(), 1u);
  const auto& elements = chain_->chains[0].elements;
  // The store received just the intermediate, so the third element, the root, has to come from the
  // trusted certificates.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].certificate->encoded, testing::CertificateDer(fixture_->Path("signer.crt")));
  EXPECT_EQ(elements[1].certificate->encoded,
            testing::CertificateDer(fixture_->Path("intermediate.crt")));
  EXPECT_EQ(elements[2].certificate->encoded, testing::CertificateDer(fixture_->Path("root.crt")));
  EXPECT_EQ(chain_->errorStatus, 0u);
}

// Two gaps give the same code. First the chain stops at the signer, then it reaches the
// intermediate but finds no root. A root that is present but untrusted would give 0x800B0109
// instead.
TEST_F(CertChainTest, MissingIssuerAndUntrustedRoot) {
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);  // no intermediate in the store
  SetTrustDirectory(fixture_->Path("crl"));   // a directory without a root
  Add("intermediate");
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);
  ASSERT_NE(chain_, nullptr);
  // The signer and the intermediate: the part that was found is still reported.
  EXPECT_EQ(chain_->chains[0].elements.size(), 2u);
}

TEST_F(CertChainTest, ChainTimeJudgesTheEndCertificateOnly) {
  Add("intermediate");
  const std::uint64_t inside = FileTimeFromUnixTime(1622505600, 0);   // 2021-06-01
  const std::uint64_t outside = FileTimeFromUnixTime(1672531200, 0);  // 2023-01-01
  // The certificate has expired by the clock, so a verdict of 0 shows that the given time replaces
  // it.
  EXPECT_EQ(Verdict("expired", kCertChainPolicyAuthenticode, &inside), 0u);
  EXPECT_EQ(Verdict("expired", kCertChainPolicyAuthenticode, &outside), 0x800B0101u);
  // Before the issuers' validity: they are judged now, so only the end
  // certificate fails.
  const std::uint64_t early = FileTimeFromUnixTime(1500000000, 0);
  EXPECT_EQ(Verdict("signer", kCertChainPolicyAuthenticode, &early), 0x800B0101u);
  // Had the issuer been judged at the early time as well, its element would carry an error of its
  // own.
  EXPECT_EQ(chain_->chains[0].elements[1].errorStatus, 0u);
}

TEST_F(CertChainTest, DistrustedCertificateAnywhereInTheChain) {
  Add("intermediate");
  // Sets the baseline: the same chain passes until the distrust directory is set.
  ASSERT_EQ(Verdict("signer"), 0u);
  filesystem_services::testing::TempDir distrust;
  std::filesystem::copy_file(fixture_->Path("intermediate.crt"), distrust.Path("x.pem"));
  SetDistrustDirectory(distrust.path());
  // The distrusted certificate is the signer's issuer, not the signer, and its file name "x.pem"
  // says nothing about it.
  EXPECT_EQ(Verdict("signer"), 0x800B0111u);
  // Without the distrust this certificate fails with 0x800B0110, so the code here shows which
  // failure wins.
  EXPECT_EQ(Verdict("server"), 0x800B0111u);  // before the usage
}

TEST_F(CertChainTest, BadCertificateSignature) {
  Add("intermediate");
  std::vector<std::uint8_t> der = testing::CertificateDer(fixture_->Path("signer.crt"));
  // The signature is the last field of a certificate, so flipping one bit near the end leaves the
  // structure readable and the signed part unchanged.
  der[der.size() - 8] ^= 0x01;  // inside the signature value
  const CertContext* forged = CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
  ASSERT_NE(forged, nullptr);
  // Handed to contexts_ before any further ASSERT can leave the test, so the context is not lost.
  contexts_.push_back(forged);
  ASSERT_TRUE(CertGetCertificateChain(nullptr, forged, nullptr, store_, nullptr, 0, nullptr, &chain_));
  CertChainPolicyPara para;
  CertChainPolicyStatus status;
  ASSERT_TRUE(CertVerifyCertificateChainPolicy(kCertChainPolicyAuthenticode, chain_, &para, &status));
  EXPECT_EQ(status.dwError, 0x80096004u);
}

TEST_F(CertChainTest, OpensslDefaultLocationsByDefault) {
  Add("intermediate");
  // An empty trust directory selects OpenSSL's default locations, which SSL_CERT_FILE and
  // SSL_CERT_DIR override. The second one is pointed at an empty directory so that the machine's
  // own certificates cannot decide the verdict.
  SetTrustDirectory("");
  filesystem_services::testing::TempDir empty;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  // Copied at once, since setenv may invalidate the text that getenv returned.
  const std::string savedFile = file ? file : "", savedDir = dir ? dir : "";
  ::setenv("SSL_CERT_FILE", fixture_->Path("root.crt").c_str(), 1);
  ::setenv("SSL_CERT_DIR", empty.path().c_str(), 1);
  EXPECT_EQ(Verdict("signer"), 0u);
  ::setenv("SSL_CERT_FILE", fixture_->Path("foreign-root.crt").c_str(), 1);
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);
  // `file` and `dir` now serve just as marks of whether the variable was set. The checks above are
  // EXPECTs, so a failure there still reaches this restoring step.
  file ? ::setenv("SSL_CERT_FILE", savedFile.c_str(), 1) : ::unsetenv("SSL_CERT_FILE");
  dir ? ::setenv("SSL_CERT_DIR", savedDir.c_str(), 1) : ::unsetenv("SSL_CERT_DIR");
}

// Certificates issued for the test by the fixture's keys.
class IssuedChainTest : public CertChainTest {
 protected:
  // NAME.crt issued by ISSUER (a fixture name or one made here) with the
  // extensions EXT, in the test's directory, for the subject "/CN=NAME" or
  // SUBJECT; into the store unless `toStore` is false.
  void Issue(const std::string& name, const std::string& issuer, const std::string& ext,
             const std::string& subject = "", bool toStore = true) {
    // A file made in this test wins over a fixture file of the same name, which lets one issued
    // certificate issue the next.
    const auto path = [&](const std::string& n, const char* suffix) {
      const std::string here = dir_.Path(n + suffix);
      return std::filesystem::exists(here) ? here : fixture_->Path(n + suffix);
    };
    // The steps are joined with &&, so the first failing one gives a nonzero result. `ext` is used
    // as printf's format, so a percent sign or backslash in it would be interpreted. Certificates
    // made here share the serial number 7.
    const std::string command =
        "cd '" + dir_.path() + "' && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
        name + ".key 2>/dev/null && openssl req -new -key " + name + ".key -subj '" + (subject.empty() ? "/CN=" + name : subject) +
        "' -out " + name + ".csr && printf '" + ext + "\n' > " + name +
        ".ext && openssl x509 -req -in " + name + ".csr -CA '" + path(issuer, ".crt") + "' -CAkey '" +
        path(issuer, ".key") + "' -set_serial 7 -days 30 -extfile " + name + ".ext -out " + name +
        ".crt 2>/dev/null";
    ASSERT_EQ(filesystem_services::testing::RunCommand(command), 0) << name;
    const auto der = testing::CertificateDer(dir_.Path(name + ".crt"));
    const CertContext* context = CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
    ASSERT_NE(context, nullptr);
    contexts_.push_back(context);
    if (toStore) {
      ASSERT_TRUE(CertAddCertificateContextToStore(store_, context, kCertStoreAddAlways, nullptr));
    }
    // Reached after the steps above have succeeded; otherwise last_ still points to the
    // certificate issued before, or is null.
    last_ = context;
  }
  std::uint32_t VerdictOfLast() { return Judge(last_).dwError; }

  filesystem_services::testing::TempDir dir_;
  const CertContext* last_ = nullptr;
};

// Both issuers are in the store and the leaf has the right usage, so the chain is complete and
// what fails is "signer" acting as an issuer.
TEST_F(IssuedChainTest, IssuerThatIsNoCa) {
  Add("intermediate");
  Add("signer");
  Issue("under-leaf", "signer", "extendedKeyUsage=codeSigning");
  EXPECT_EQ(VerdictOfLast(), 0x800B0103u);
}

TEST_F(IssuedChainTest, IssuerOfTheNameThatOpensslRefuses) {
  // The leaf names its issuer's key; the store holds only a certificate of
  // the issuer's name with another key that is no CA, which OpenSSL does not
  // take as the issuer.
  Issue("ghost-ca", "root",
        "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\nsubjectKeyIdentifier=hash",
        "", false);
  // Carries the subject of the CA kept out of the store, but a freshly made key, so name and key
  // identifier disagree about it.
  Issue("impostor", "root",
        "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nsubjectKeyIdentifier=hash",
        "/CN=ghost-ca");
  // keyid:always writes the real ghost-ca's key identifier into the leaf, which is what rules the
  // impostor out.
  Issue("ghost-leaf", "ghost-ca", "extendedKeyUsage=codeSigning\nauthorityKeyIdentifier=keyid:always");
  // An issuer that is simply absent gives 0x800B010A; a candidate of the right name that is no CA
  // changes the verdict.
  EXPECT_EQ(VerdictOfLast(), 0x800B0103u);
  ASSERT_EQ(chain_->chains[0].elements.size(), 1u);
  // Both marks stand on the leaf: the chain is partial because no issuer was taken, and the
  // constraints bit records the refused candidate.
  EXPECT_EQ(chain_->chains[0].elements[0].errorStatus,
            kCertTrustIsPartialChain | kCertTrustInvalidBasicConstraints);
}

TEST_F(IssuedChainTest, PathLengthExceeded) {
  // The intermediate allows no CA below it.
  Add("intermediate");
  // By its own extensions sub-ca is a proper CA, so the failure can come just from the limit set
  // above it.
  Issue("sub-ca", "intermediate", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign");
  Issue("deep-leaf", "sub-ca", "extendedKeyUsage=codeSigning");
  EXPECT_EQ(VerdictOfLast(), 0x800B0104u);
}

TEST_F(IssuedChainTest, UnknownCriticalExtension) {
  Add("intermediate");
  // The value 05:00 is a well-formed ASN.1 NULL and the usage is right; an unknown extension fails
  // the chain because it is marked critical.
  Issue("odd-leaf", "intermediate", "extendedKeyUsage=codeSigning\n1.2.3.4=critical,DER:05:00");
  EXPECT_EQ(VerdictOfLast(), 0x800B0105u);
}

// The directory's path stays the same throughout, so trusted certificates remembered by path alone
// would fail this test. Adding and removing a file must both take effect by the next verdict.
TEST_F(CertChainTest, TrustDirectoryIsReadAgainWhenItChanges) {
  Add("intermediate");
  filesystem_services::testing::TempDir trust;
  SetTrustDirectory(trust.path());
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);
  std::filesystem::copy_file(fixture_->Path("root.crt"), trust.Path("root.pem"));
  EXPECT_EQ(Verdict("signer"), 0u);
  std::filesystem::remove(trust.Path("root.pem"));
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);
}

TEST_F(CertChainTest, DefaultBundleIsReadAgainWhenItIsReplaced) {
  Add("intermediate");
  SetTrustDirectory("");
  filesystem_services::testing::TempDir bundle;
  std::filesystem::copy_file(fixture_->Path("foreign-root.crt"), bundle.Path("bundle.pem"));
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  const std::string savedFile = file ? file : "", savedDir = dir ? dir : "";
  ::setenv("SSL_CERT_FILE", bundle.Path("bundle.pem").c_str(), 1);
  ::setenv("SSL_CERT_DIR", bundle.Path("no-such-dir").c_str(), 1);
  EXPECT_EQ(Verdict("signer"), 0x800B010Au);
  // Replaced as package tools do: written aside, renamed over the old one.
  std::filesystem::copy_file(fixture_->Path("root.crt"), bundle.Path("new.pem"));
  // The rename keeps the path but puts another file behind it, and the environment is unchanged,
  // so just the file's status can reveal the new bundle.
  std::filesystem::rename(bundle.Path("new.pem"), bundle.Path("bundle.pem"));
  EXPECT_EQ(Verdict("signer"), 0u);
  file ? ::setenv("SSL_CERT_FILE", savedFile.c_str(), 1) : ::unsetenv("SSL_CERT_FILE");
  dir ? ::setenv("SSL_CERT_DIR", savedDir.c_str(), 1) : ::unsetenv("SSL_CERT_DIR");
}

// Chains of the long-chain fixture: a root, CAs ca-1 (below the root) to
// ca-65 in a line, and signers leaf-K issued by ca-K.
class LongChainTest : public CertChainTest {
 protected:
  void SetUp() override {
    CertChainTest::SetUp();
    if (IsSkipped()) return;
    // Points to a shared fixture that this class does not own.
    long_ = &filesystem_services::testing::GetLongChainFixture();
  }

  // The context of the long-chain fixture's NAME.der, freed after the test.
  const CertContext* LongContext(const std::string& name) {
    const std::vector<std::uint8_t> der = long_->Read(name + ".der");
    const CertContext* context = CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
    EXPECT_NE(context, nullptr) << name;
    contexts_.push_back(context);
    return context;
  }

  const filesystem_services::testing::SigningFixture* long_ = nullptr;
};

// A chain for leaf-K has the leaf, K CAs and the root, K + 2 elements. leaf-63 gives 65 with the
// root at index 64. leaf-64 gives 66 with ca-1 at index 64 and the root at 65. leaf-65 would need
// 67, so it is cut to 66 and ends with ca-1 at index 65. An element index of -1 goes with success.
TEST_F(LongChainTest, EveryFailureCountsUpToTheLongestChain) {
  filesystem_services::testing::TempDir empty;
  struct Case {
    const char* leaf;
    bool rootTrusted;
    bool forged;  // ca-1, just below the root, carries a broken signature
    std::uint32_t error;
    std::int32_t element;
    std::size_t elements;
  } cases[] = {
      {"leaf-63", false, false, 0x800B0109, 64, 65},
      {"leaf-64", true, false, 0, -1, 66},
      {"leaf-64", true, true, 0x80096004, 64, 66},
      // A root that is not trusted counts as one more CA: 65 are one too
      // many, and the last element has the failure.
      {"leaf-64", false, false, 0x800B010A, 65, 66},
      // The chain is cut before the root.
      {"leaf-65", true, false, 0x800B010A, 65, 66},
      {"leaf-65", false, false, 0x800B010A, 65, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + (c.rootTrusted ? " trusted" : " untrusted") +
                 (c.forged ? " forged" : ""));
    // Each row starts with a new store; otherwise the sound ca-1 of an earlier row would stay
    // beside the forged one.
    CertCloseStore(store_, kCertCloseStoreForceFlag);
    store_ = CertOpenStore(kCertStoreProvMemory, kX509AsnEncoding, 0, kCertStoreCreateNewFlag, nullptr);
    // The root too, as a signature carries it.
    ASSERT_TRUE(CertAddCertificateContextToStore(store_, LongContext("root"), kCertStoreAddAlways, nullptr));
    for (int k = 1; k <= 65; ++k) {
      const std::string name = "ca-" + std::to_string(k) + (k == 1 && c.forged ? "-forged" : "");
      ASSERT_TRUE(CertAddCertificateContextToStore(store_, LongContext(name), kCertStoreAddAlways, nullptr));
    }
    // The root is in the store in each row; whether it is trusted depends on this directory alone.
    SetTrustDirectory(c.rootTrusted ? long_->Path("trust") : empty.path());
    const CertChainPolicyStatus status = Judge(LongContext(c.leaf));
    EXPECT_EQ(status.dwError, c.error);
    EXPECT_EQ(status.lElementIndex, c.element);
    // Stops the whole test, not just this row, because the next line dereferences chain_.
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(chain_->chains[0].elements.size(), c.elements);
  }
}

class RevocationTest : public TrustTest {
 protected:
  // The verdict on the given fixture certificates, as one chain.
  CertRevocationStatus Check(std::initializer_list<const char*> names, bool* ok) {
    // The order of names matters: each context is checked against the one after it as its issuer.
    std::vector<const CertContext*> contexts;
    for (const char* name : names) contexts.push_back(Context(name));
    // Left at its defaults, so no CRL store is given and a null time means now.
    CertRevocationPara para;
    CertRevocationStatus status;
    *ok = CertVerifyRevocation(kX509AsnEncoding, kCertContextRevocationType,
                               static_cast<std::uint32_t>(contexts.size()), contexts.data(),
                               kCertVerifyRevChainFlag, &para, &status);
    return status;
  }
};

TEST_F(RevocationTest, CrlsOfTheIssuerDecide) {
  bool ok = false;
  // Without a CRL directory nothing can be checked.
  CertRevocationStatus status = Check({"revoked", "intermediate", "root"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status.dwIndex, 0u);
  EXPECT_EQ(status.dwError, kCryptENoRevocationCheck);
  SetCrlDirectory(fixture_->Path("crl"));
  status = Check({"signer", "intermediate", "root"}, &ok);
  // Success needs usable CRLs from two issuers: the intermediate's for the signer, and the root's
  // for the intermediate and for the root itself.
  EXPECT_TRUE(ok);
  status = Check({"revoked", "intermediate", "root"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status.dwIndex, 0u);
  EXPECT_EQ(status.dwError, kCryptERevoked);
  // Without its issuer the intermediate cannot be checked.
  status = Check({"signer", "intermediate"}, &ok);
  EXPECT_FALSE(ok);
  // The signer passes with the intermediate as its issuer, so index 1 is the first failure: the
  // last context is not self-issued and has no next one.
  EXPECT_EQ(status.dwIndex, 1u);
  EXPECT_EQ(status.dwError, kCryptENoRevocationCheck);
  // The CRLs of other issuers do not count.
  status = Check({"foreign", "foreign-root"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status.dwIndex, 0u);
  EXPECT_EQ(status.dwError, kCryptENoRevocationCheck);
}

TEST_F(RevocationTest, CrlSignedByAnotherKeyDoesNotCount) {
  // The intermediate's revocation list with a broken signature: the issuer
  // name matches, the signature does not.
  using filesystem_services::testing::RunCommand;
  filesystem_services::testing::TempDir crls;
  std::string der;
  // The list is turned into DER so that a signature bit can be flipped by position, and later back
  // into PEM, the form the CRL directory is read in.
  RunCommand("openssl crl -in '" + fixture_->Path("intermediate.crl") + "' -outform DER", &der);
  // Also catches a failed conversion, whose result is not checked, and keeps the index below in
  // range.
  ASSERT_GT(der.size(), 16u);
  der[der.size() - 4] ^= 0x01;  // inside the signature value
  filesystem_services::testing::WriteFileBytes(crls.Path("x.der"),
                                               std::vector<std::uint8_t>(der.begin(), der.end()));
  ASSERT_EQ(RunCommand("openssl crl -inform DER -in '" + crls.Path("x.der") + "' -out '" +
                       crls.Path("x.pem") + "' 2>/dev/null"),
            0);
  // The directory also holds x.der, which is not PEM text and so yields no CRL.
  SetCrlDirectory(crls.path());
  // Starts as true so that the false below must come from the call.
  bool ok = true;
  CertRevocationStatus status = Check({"revoked", "intermediate", "root"}, &ok);
  EXPECT_FALSE(ok);
  // This list names the certificate as revoked, so a check that ignored the signature would report
  // kCryptERevoked.
  EXPECT_EQ(status.dwError, kCryptENoRevocationCheck);
}

}  // namespace
}  // namespace zun::platform
