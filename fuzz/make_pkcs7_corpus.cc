// Writes the seed corpus of the signature reader's fuzz target into a
// directory: the signatures of the signing fixture (osslsigncode over
// mingw-built images, with and without time-stamp tokens, one nested), each
// certificate they carry, written signatures of the forms osslsigncode does
// not make (a PKCS#9 counter-signature, content wrapped in an OCTET STRING,
// an application package's packed digest) and DigestInfo blocks.
//
//   make_pkcs7_corpus DIR
//
// Without the signing tools only the written seeds are made.
#include <cstdio>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/tests/signature_builder.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"

namespace {

using namespace zun::filesystem_services;
using namespace zun::filesystem_services::authenticode;
using namespace zun::filesystem_services::authenticode::test;

// Seeds numbers the files, and both producers add to the same instance, so names never collide
// within a run. One producer assembles DER structures from the test builder's parts, the other
// reads signatures from the signing fixture and splits out their certificates. Main reports the
// total, which counts the calls to Add.
class Seeds {
 public:
  explicit Seeds(std::string dir) : dir_(std::move(dir)) {}
  void Add(const Bytes& bytes) {
    testing::WriteFileBytes(dir_ + "/seed-" + std::to_string(count_++), bytes);
  }
  int count() const { return count_; }

 private:
  std::string dir_;
  int count_ = 0;
};

void AddWrittenSignatures(Seeds& seeds) {
  seeds.Add(SignatureParts().Encode());

  SignerParts counter_signed;
  // The signing time has a leap day, a fraction and an offset, and equals 22:59:59.25 UTC. The
  // digest is 20 filler bytes, the length of SHA-1, and is not computed from anything.
  counter_signed.unauthenticated = UnauthenticatedAttributes({Attribute(
      oid::kCounterSignature,
      {CounterSigner(CounterSignerAttributes(
          {Attribute(oid::kSigningTime, {der::GeneralizedTime("20240229235959.25+0100")}),
           Attribute(oid::kMessageDigest, {der::Octets(Bytes(20, 0x99))})}))})});
  SignatureParts with_counter_signature;
  with_counter_signature.signer_infos = der::Set({counter_signed.Encode()});
  seeds.Add(with_counter_signature.Encode());

  SignerParts stamped;
  stamped.unauthenticated = UnauthenticatedAttributes(
      {Attribute(oid::kTimestampToken, {TimestampToken(der::UtcTime("231114221320Z"))})});
  SignatureParts with_token;
  with_token.signer_infos = der::Set({stamped.Encode()});
  // Fills the optional [1] field for revocation lists with a sequence holding one integer, which
  // is not a real list.
  with_token.crls = der::Ctx(1, {der::Seq({der::Int(1)})});
  seeds.Add(with_token.Encode());

  SignatureParts wrapped;
  // The octet string sits between the [0] tag and the content, where the content would otherwise
  // follow directly.
  wrapped.content_info =
      der::Seq({der::Oid(oid::kSpcIndirectDataContent),
                der::Ctx(0, {der::Octets(SpcContent(oid::kSha1, Bytes(20, 0x42)))})});
  seeds.Add(wrapped.Encode());

  // The digest is 4 + 36 + 36 = 76 bytes long, although the algorithm named with it, SHA-256,
  // yields 32.
  const Bytes packed = der::Cat({{'A', 'P', 'P', 'X'}, {'A', 'X', 'P', 'C'}, Bytes(32, 1),
                                 {'A', 'X', 'B', 'M'}, Bytes(32, 2)});
  SignatureParts package;
  package.content_info = SpcContentInfo(SpcContent(oid::kSha256, packed));
  seeds.Add(package.Encode());

  // Each serial byte has its high bit set, the case where a DER integer reads as negative unless a
  // zero byte precedes it. The name mixes two string types, one of them with two bytes per
  // character.
  seeds.Add(Certificate(der::IntOctets(Bytes(16, 0x81)),
                        Name({{"2.5.4.3", der::Bmp(u"Caf\u00e9")}, {"2.5.4.10", der::Ia5("Org")}})));
  for (const std::uint32_t type : {zun::hash_types::kSha1, zun::hash_types::kSha256, zun::hash_types::kMd5}) {
    const Bytes digest(DigestLength(type), 0xA5);
    const std::string_view oid_text = DigestAlgorithmOid(type);
    seeds.Add(der::Seq({der::AlgId(oid_text), der::Octets(digest)}));
    // The same digest again, with an algorithm sequence that holds only the identifier and no
    // parameters.
    seeds.Add(der::Seq({der::Seq({der::Oid(oid_text)}), der::Octets(digest)}));
  }
}

void AddFixtureSignatures(Seeds& seeds) {
  const std::string missing = testing::MissingSigningTools();
  // An empty text means that nothing is missing.
  if (!missing.empty()) {
    std::fprintf(stderr, "make_pkcs7_corpus: %s; only written seeds\n", missing.c_str());
    return;
  }
  const testing::SigningFixture& fixture = testing::GetSigningFixture();
  for (const char* name : {"pe32-sha1", "pe32-sha256-ts", "pe64-sha1-ts", "pe64-sha256",
                           "pe64-sha256-ts", "pe64-nested"}) {
    const Bytes signature = fixture.Read(std::string(name) + ".p7");
    seeds.Add(signature);
    SignedDataFields fields;
    fields.parseFlags = parse_flags::kAll;
    // The signature is already a seed at this point, so a parse failure costs only its
    // certificates.
    if (AuthenticodeProcessor::ParseSignedData(signature, nullptr, fields, false) != 0) continue;
    // Certificates are not compared, so one carried by several signatures is written once for
    // each.
    for (const ByteView certificate : fields.certificates)
      seeds.Add(Bytes(certificate.begin(), certificate.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pkcs7_corpus DIR\n");
    return 2;
  }
  Seeds seeds(argv[1]);
  // Runs first so that its 12 seeds keep the numbers 0 to 11 whether or not the signing tools are
  // present.
  AddWrittenSignatures(seeds);
  AddFixtureSignatures(seeds);
  std::printf("make_pkcs7_corpus: %d seeds\n", seeds.count());
  return 0;
}
