// Signatures osslsigncode made at test time over mingw-built PE images, read
// by ParseSignedData and compared with what openssl and osslsigncode show of
// the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/testing/asn1_dump.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "zun/data_storage/date_time.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using testing::Asn1DumpNode;
using testing::DumpAsn1;
using testing::GetSigningFixture;
using testing::HexBytes;
using testing::RunCommand;
using Bytes = std::vector<std::uint8_t>;

// One bracket pair per name part, in the order of the encoding, with the attribute type left as a
// dotted OID. The signer's and the authority's certificates share this issuer, so only the serial
// tells them apart.
constexpr char16_t kCaName[] = u"[oid.2.5.4.6 = DE][oid.2.5.4.10 = Test PKI][oid.2.5.4.3 = Test Root CA]";
// The fixture's serials (make_signing_fixture.sh) as the reader writes them.
constexpr char16_t kSignerSerial[] = u"18 07 f6 e5 d4 c3 b2 a1 00";
// Serials are written lowest octet first, so 0102...0F10 as openssl prints it becomes 10 0f ... 02
// 01. The signer's A1B2C3D4E5F60718 has its top bit set, so DER puts a 00 in front to keep it
// positive, and that octet comes last in the text above.
constexpr char16_t kTsaSerial[] = u"10 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01";
// The authority's clock: 1700000000 seconds after 1970.
constexpr std::uint64_t kTsaTime =
    datetime::DateTime::kUnixEpoch + 1'700'000'000ull * datetime::DateTime::kTicksPerSecond;

// Turns the digest name asn1parse prints into the reader's hash type. The match is exact, and a
// name not listed gives 0, the value an unread contentHash.type also holds, so a new digest in the
// fixture needs an entry here.
std::uint32_t HashTypeOfName(const std::string& name) {
  static const std::map<std::string, std::uint32_t> kNames = {
      {"sha1", hash_types::kSha1}, {"sha256", hash_types::kSha256}, {"sha384", hash_types::kSha384},
      {"sha512", hash_types::kSha512}, {"md5", hash_types::kMd5}};
  const auto it = kNames.find(name);
  return it == kNames.end() ? 0 : it->second;
}

// The value octets of `node`, without its tag and length. The node's positions must count from the
// start of `bytes`, so the dump has to be one made of these same bytes.
Bytes Content(const Bytes& bytes, const Asn1DumpNode& node) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(node.content()),
               bytes.begin() + static_cast<std::ptrdiff_t>(node.end()));
}

// `view` is exactly the content of `node` inside `bytes`.
void ExpectContentView(ByteView view, const Bytes& bytes, const Asn1DumpNode& node) {
  // The pointer subtraction below has a meaning only for a view into `bytes`, which an empty view
  // need not be. This ASSERT leaves the helper alone; the calling check goes on.
  ASSERT_FALSE(view.empty());
  // Compares positions and not octets, so a copy, or an equal run of octets elsewhere in the
  // signature, does not pass.
  EXPECT_EQ(static_cast<std::size_t>(view.data() - bytes.data()), node.content());
  EXPECT_EQ(view.size(), node.length);
}

// The octets asn1parse shows of an OCTET STRING ("OCTET STRING [HEX DUMP]:AABB").
Bytes HexDumpValue(const Asn1DumpNode& node) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // lets the rest of the type text vary.
  EXPECT_EQ(node.type.rfind("OCTET STRING", 0), 0u) << node.type;
  return HexBytes(node.value);
}

// The digest `openssl dgst` gives of `bytes`.
Bytes OpensslDigest(const std::string& algorithm, const Bytes& bytes) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.Path("in"), bytes);
  std::string out;
  // With -r openssl puts the digest first, then a space and the file name, hence the cut at the
  // first space.
  EXPECT_EQ(RunCommand("openssl dgst -" + algorithm + " -r '" + dir.Path("in") + "'", &out), 0);
  return HexBytes(out.substr(0, out.find(' ')));
}

// The first "Current message digest" osslsigncode verify shows.
Bytes OsslsigncodeDigest(const std::string& exe) {
  std::string out;
  // The exit status is left out of the check: only the printed digest matters here, and the search
  // below fails when there is none.
  RunCommand("osslsigncode verify -in '" + exe + "' 2>/dev/null", &out);
  std::smatch m;
  static const std::regex kLine("Current message digest\\s*:\\s*([0-9A-Fa-f]+)");
  EXPECT_TRUE(std::regex_search(out, m, kLine)) << out;
  // The match holds iterators into `out`, so the text must stay unchanged until str() has copied
  // the digits.
  return HexBytes(m[1].str());
}

// The views of one SignedData in the dump: its SignedData SEQUENCE and the
// fields of its first SignerInfo.
struct SignedDataNodes {
  // A ContentInfo is an OID and a [0] wrapper, so [1][0] is the SignedData. Its children are
  // version, digest algorithms, content info, certificates and signer infos, 0 to 4. The indexes
  // hold only when certificates are present and no CRLs stand before the signer infos.
  explicit SignedDataNodes(const Asn1DumpNode& content_info)
      : signed_data(content_info[1][0]),
        certificates(signed_data[3]),
        signer(signed_data[4][0]) {}
  // These are references into the dump, which must outlive this object. Members are initialized in
  // the order declared, so signed_data has to stay first: the other two are found through it.
  const Asn1DumpNode& signed_data;
  const Asn1DumpNode& certificates;
  const Asn1DumpNode& signer;
  // A SignerInfo holds version, issuer and serial, digest algorithm, then the optional [0]
  // attributes. Index 3 here and 5 below are right only for a signer that has them.
  const Asn1DumpNode& authenticated() const { return signer[3]; }
  const Asn1DumpNode& encrypted_digest() const { return signer[5]; }
  // The value of the authenticated attribute named `name` by asn1parse.
  const Asn1DumpNode& attribute(const std::string& name) const {
    // An attribute is an OID and a SET of values; a[1][0] is the first value. The name must be
    // written as the dump shows it.
    for (const Asn1DumpNode& a : authenticated().children) {
      if (a[0].value == name) return a[1][0];
    }
    throw std::runtime_error("no attribute " + name);
  }
  // The content info of the unauthenticated attribute of OID `oid`.
  const Asn1DumpNode* unauthenticated(const std::string& oid) const {
    // With authenticated attributes a SignerInfo has six fields, and the optional [1] element
    // makes the seventh. Null therefore means either no such element or no attribute of this OID
    // in it.
    if (signer.children.size() < 7) return nullptr;
    for (const Asn1DumpNode& a : signer[6].children) {
      if (a[0].value == oid) return &a[1][0];
    }
    return nullptr;
  }
};

// `name` is a base name: the test adds .p7 for the signature and .exe for the signed image.
struct Case {
  const char* name;
  std::uint32_t hash;
  bool timestamped;
};

// For pe64-nested the values describe the outer signature. The inner one, SHA-1 with a token of
// its own, has its own test below.
const Case kVariants[] = {
    {"pe32-sha1", hash_types::kSha1, false},      {"pe32-sha256-ts", hash_types::kSha256, true},
    {"pe64-sha1-ts", hash_types::kSha1, true},    {"pe64-sha256", hash_types::kSha256, false},
    {"pe64-sha256-ts", hash_types::kSha256, true}, {"pe64-nested", hash_types::kSha256, true},
};

// Checks `fields` read from `bytes` (the ContentInfo of `nodes`).
void ExpectSignature(const Bytes& bytes, const Asn1DumpNode& dump, const SignedDataFields& fields,
                     std::uint32_t hash, bool timestamped) {
  const SignedDataNodes sd(dump);
  const std::string hash_name = sd.signed_data[1][0][0].value;
  // Tests the fixture before the reader, so a signature made with the wrong digest is not taken
  // for a reading error.
  EXPECT_EQ(HashTypeOfName(hash_name), hash);
  EXPECT_EQ(fields.digestAlgorithmSignedData, hash);
  EXPECT_EQ(fields.digestAlgorithmSignerInfo, hash);
  EXPECT_EQ(fields.digestEncryptionAlgorithm, kDigestEncryptionRsa);

  // SpcIndirectDataContent and the file digest it names.
  const Asn1DumpNode& spc = sd.signed_data[2][1][0];
  // contentInfoData leaves out the outer SEQUENCE header. PKCS#7 digests these value octets alone
  // for the messageDigest attribute.
  EXPECT_EQ(testing::Plain(fields.contentInfoData), Content(bytes, spc));
  EXPECT_EQ(fields.contentHash.type, hash);
  EXPECT_EQ(testing::Plain(fields.contentHash.value), HexDumpValue(spc[1][1]));

  // Outer certificates first, whole, in order; a token's follow.
  std::vector<const Asn1DumpNode*> certificates;
  for (const Asn1DumpNode& c : sd.certificates.children) certificates.push_back(&c);
  const Asn1DumpNode* token = sd.unauthenticated("1.3.6.1.4.1.311.3.3.1");
  // Stops here when the token is missing or unwelcome, since all that follows depends on which it
  // is.
  ASSERT_EQ(token != nullptr, timestamped);
  if (token) {
    // The temporary SignedDataNodes may be gone before the loop body runs, but its `certificates`
    // is a reference into the dump, so the children stay valid.
    for (const Asn1DumpNode& c : SignedDataNodes(*token).certificates.children)
      certificates.push_back(&c);
  }
  ASSERT_EQ(fields.certificates.size(), certificates.size());
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    // `offset` is where the tag stands, so the view must take in the header. A certificate at
    // offset 100 with a 4-octet header and 800 octets of content gives a view starting at 100 and
    // 804 long.
    EXPECT_EQ(static_cast<std::size_t>(fields.certificates[i].data() - bytes.data()),
              certificates[i]->offset);
    EXPECT_EQ(fields.certificates[i].size(), certificates[i]->header + certificates[i]->length);
  }

  EXPECT_EQ(fields.signerCertificateIssuer, kCaName);
  EXPECT_EQ(fields.signerCertificateSerialNumber, kSignerSerial);
  // The view starts after the [0] header. The signature is made over these octets under a SET OF
  // header, so code that checks it must put that one in front.
  ExpectContentView(fields.authenticatedAttributesBinaryData, bytes, sd.authenticated());
  ExpectContentView(fields.encryptedDigestBinaryData, bytes, sd.encrypted_digest());
  EXPECT_EQ(fields.signerAttributes.contentTypeCount, 1u);
  EXPECT_EQ(fields.signerAttributes.contentType.view(), oid::kSpcIndirectDataContent);
  EXPECT_EQ(fields.signerAttributes.messageDigestCount, 1u);
  ExpectContentView(fields.signerAttributes.messageDigest, bytes, sd.attribute("messageDigest"));
  // A PKCS#9 counter-signature would fill this; a token does not.
  EXPECT_TRUE(fields.counterSignatureMessageDigest.empty());

  // Without a token the timestamp fields must keep their empty defaults, and there are no nodes to
  // compare them with.
  if (!token) {
    EXPECT_EQ(fields.signingTime, 0u);
    EXPECT_TRUE(fields.counterSignatureEncryptedDigestBinaryData.empty());
    EXPECT_TRUE(fields.timestampToken.tstInfo.empty());
    return;
  }
  // The token is itself a ContentInfo with a SignedData, so the same indexes serve, provided it
  // carries certificates and authenticated attributes as well.
  const SignedDataNodes ts(*token);
  EXPECT_EQ(fields.counterSignatureDigestAlgorithmSignedData,
            HashTypeOfName(ts.signed_data[1][0][0].value));
  EXPECT_EQ(fields.timestampCertificateDistinguishedName, kCaName);
  EXPECT_EQ(fields.timestampCertificateSerialNumber, kTsaSerial);
  ExpectContentView(fields.counterSignatureAuthenticatedAttributesBinaryData, bytes,
                    ts.authenticated());
  ExpectContentView(fields.counterSignatureEncryptedDigestBinaryData, bytes, ts.encrypted_digest());

  // TSTInfo: the encapsulated octets, what they stamp, and when.
  const Asn1DumpNode& encapsulated = ts.signed_data[2][1][0];
  ExpectContentView(fields.timestampToken.tstInfo, bytes, encapsulated);
  const Bytes tst_info = Content(bytes, encapsulated);
  // asn1parse does not descend into an OCTET STRING, so the TSTInfo is dumped again by itself.
  // Positions in `tst` count from the start of `tst_info` and must not be used with `bytes`.
  const Asn1DumpNode tst = DumpAsn1(tst_info);
  // TSTInfo holds version, policy, message imprint, serial number and time, 0 to 4. The imprint is
  // an algorithm and a digest.
  const std::string imprint_name = tst[2][0][0].value;
  EXPECT_EQ(fields.timestampToken.imprintHashType, HashTypeOfName(imprint_name));
  const Bytes imprint = HexDumpValue(tst[2][1]);
  EXPECT_EQ(Bytes(fields.timestampToken.imprintDigest.begin(),
                  fields.timestampToken.imprintDigest.end()),
            imprint);
  // The token stamps the signer's encrypted digest.
  EXPECT_EQ(imprint, OpensslDigest(imprint_name, Content(bytes, sd.encrypted_digest())));
  EXPECT_EQ(tst[4].type, "GENERALIZEDTIME");
  // 1700000000 seconds are 19675 days and 80000 seconds: 14 November 2023, 22:13:20 UTC.
  EXPECT_EQ(tst[4].value, "20231114221320Z");
  EXPECT_EQ(fields.signingTime, kTsaTime);

  // The token's signer signed the TSTInfo octets.
  EXPECT_EQ(fields.timestampSignerAttributes.contentType.view(), oid::kTstInfo);
  EXPECT_EQ(fields.timestampSignerAttributes.messageDigestCount, 1u);
  ExpectContentView(fields.timestampSignerAttributes.messageDigest, bytes,
                    ts.attribute("messageDigest"));
  // The token's signer has a digest algorithm of its own, which need not be the one of the
  // imprint.
  const std::string token_hash = ts.signer[2][0].value;
  EXPECT_EQ(HexDumpValue(ts.attribute("messageDigest")), OpensslDigest(token_hash, tst_info));
}

class RealSignatures : public ::testing::Test {
 protected:
  void SetUp() override { ZUN_REQUIRE_SIGNING_TOOLS(); }
  zun::testing::TestTracer tracer_;
};

TEST_F(RealSignatures, ReadAsOpensslShowsThem) {
  const auto& fixture = GetSigningFixture();
  for (const Case& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Bytes bytes = fixture.Read(std::string(v.name) + ".p7");
    SignedDataFields fields;
    fields.parseFlags = parse_flags::kAll;
    ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes, &tracer_, fields, false), results::kOk);
    const Asn1DumpNode dump = DumpAsn1(bytes);
    ExpectSignature(bytes, dump, fields, v.hash, v.timestamped);
    // The digest is the one osslsigncode computes over the image.
    EXPECT_EQ(testing::Plain(fields.contentHash.value),
              OsslsigncodeDigest(fixture.Path(std::string(v.name) + ".exe")));
    // No failure line.
    for (const auto& line : tracer_.lines()) EXPECT_GT(line.level, 300u) << line.text;
  }
}

TEST_F(RealSignatures, NestedSignatureIsSkippedAndReadsOnItsOwn) {
  const Bytes bytes = GetSigningFixture().Read("pe64-nested.p7");
  const Asn1DumpNode dump = DumpAsn1(bytes);
  // The value of this attribute is a complete ContentInfo, a second signature inside the
  // unauthenticated attributes of the first.
  const Asn1DumpNode* nested = SignedDataNodes(dump).unauthenticated("1.3.6.1.4.1.311.2.4.1");
  ASSERT_NE(nested, nullptr);
  // Copied from `offset` and not from content(), because the reader expects the outer SEQUENCE
  // header too. Positions in the copy start at 0, so it needs a dump of its own below.
  const Bytes inner(bytes.begin() + static_cast<std::ptrdiff_t>(nested->offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(nested->end()));
  SignedDataFields fields;
  fields.parseFlags = parse_flags::kAll;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(inner, &tracer_, fields, false), results::kOk);
  ExpectSignature(inner, DumpAsn1(inner), fields, hash_types::kSha1, true);
}

TEST_F(RealSignatures, FlagsChooseWhatIsRead) {
  const Bytes bytes = GetSigningFixture().Read("pe32-sha256-ts.p7");
  SignedDataFields fields;
  fields.parseFlags = parse_flags::kIndirectDataContent;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes, &tracer_, fields, false), results::kOk);
  EXPECT_EQ(fields.contentHash.type, hash_types::kSha256);
  EXPECT_FALSE(fields.contentInfoData.empty());
  EXPECT_TRUE(fields.certificates.empty());
  EXPECT_TRUE(fields.encryptedDigestBinaryData.empty());
  EXPECT_EQ(fields.signingTime, 0u);

  // A fresh record, so that values left by the first read cannot pass for values of this one.
  SignedDataFields certificates_only;
  certificates_only.parseFlags = parse_flags::kCertificates;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes, &tracer_, certificates_only, false),
            results::kOk);
  EXPECT_TRUE(certificates_only.contentInfoData.empty());
  EXPECT_EQ(certificates_only.contentHash.type, 0u);
  EXPECT_EQ(certificates_only.certificates.size(), 1u);  // the signer's; the token is not read
}

TEST_F(RealSignatures, CertificatesReadAsOpensslShowsThem) {
  const auto& fixture = GetSigningFixture();
  // The reader's serial text for each serial openssl prints.
  const std::map<std::string, std::u16string> kSerials = {
      {"80", u"80"}, {"A1B2C3D4E5F60718", kSignerSerial},
      {"0102030405060708090A0B0C0D0E0F10", kTsaSerial}};
  const Bytes bytes = fixture.Read("pe64-sha256-ts.p7");
  SignedDataFields fields;
  fields.parseFlags = parse_flags::kAll;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes, &tracer_, fields, false), results::kOk);
  // Without a lower bound the loop would pass with no certificate to look at.
  ASSERT_GE(fields.certificates.size(), 3u);
  for (const ByteView certificate : fields.certificates) {
    testing::TempDir dir;
    testing::WriteFileBytes(dir.Path("c.der"), Bytes(certificate.begin(), certificate.end()));
    std::string out;
    // The name options print types as dotted OIDs and part the pairs with a bare comma, the form
    // the split below relies on.
    ASSERT_EQ(RunCommand("openssl x509 -inform DER -in '" + dir.Path("c.der") +
                             "' -noout -serial -issuer -nameopt oid,sep_comma_plus",
                         &out),
              0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("serial=([0-9A-F]+)\nissuer=(.*)\n"))) << out;
    // 2.5.4.6=DE,2.5.4.10=Test PKI,... -> [oid.2.5.4.6 = DE][oid.2.5.4.10 = Test PKI]...
    std::u16string issuer;
    const std::string names = m[2].str() + ",";
    for (std::size_t at = 0, comma; (comma = names.find(',', at)) != std::string::npos;
         at = comma + 1) {
      const std::string pair = names.substr(at, comma - at);
      const std::size_t eq = pair.find('=');
      const std::string text = "[oid." + pair.substr(0, eq) + " = " + pair.substr(eq + 1) + "]";
      // Widens char by char, which is right for ASCII names only.
      issuer.append(text.begin(), text.end());
    }
    wstring_t read_issuer, read_serial;
    ASSERT_EQ(AuthenticodeProcessor::ParseCertificate(certificate, read_issuer, &tracer_,
                                                      read_serial),
              results::kOk);
    EXPECT_EQ(read_issuer, issuer.c_str());
    // at() throws for an unlisted serial, so this stops first and shows which one openssl printed.
    ASSERT_TRUE(kSerials.count(m[1].str())) << m[1].str();
    EXPECT_EQ(read_serial, kSerials.at(m[1].str()).c_str());
  }
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
