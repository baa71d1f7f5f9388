// Authenticode signatures written part by part, so that a test can change
// the one part that shows a fault. The defaults make a signature the reader
// accepts: SHA-256, one minimal certificate, one signer with authenticated
// attributes and no unauthenticated ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/testing/der.h"

namespace zun::filesystem_services::authenticode::test {

namespace der = testing::der;
using der::Bytes;

// Name ::= SEQUENCE OF SET OF { type, value }: one single-valued RDN per pair.
inline Bytes Name(std::initializer_list<std::pair<std::string_view, Bytes>> rdns) {
  Bytes content;
  for (const auto& [type, value] : rdns) {
    const Bytes rdn = der::Set({der::Seq({der::Oid(type), value})});
    content.insert(content.end(), rdn.begin(), rdn.end());
  }
  return der::Tlv(0x30, content);
}

inline Bytes CaName() {
  return Name({{"2.5.4.6", der::Printable("DE")}, {"2.5.4.3", der::Utf8("Test CA")}});
}
inline constexpr char16_t kCaNameText[] = u"[oid.2.5.4.6 = DE][oid.2.5.4.3 = Test CA]";

// Attribute ::= SEQUENCE { type, SET OF value }.
inline Bytes Attribute(std::string_view type, std::initializer_list<Bytes> values) {
  return der::Seq({der::Oid(type), der::Set(values)});
}

// A certificate as far as the reader looks: tbsCertificate with version,
// serial, signature algorithm, issuer, validity and subject, then the outer
// algorithm and signature.
inline Bytes Certificate(const Bytes& serial, const Bytes& issuer, bool with_version = true) {
  const Bytes rest = der::Cat({serial, der::AlgId("1.2.840.113549.1.1.11"), issuer,
                               der::Seq({der::UtcTime("240101000000Z"), der::UtcTime("340101000000Z")}),
                               issuer});
  const Bytes tbs = der::Tlv(0x30, with_version ? der::Cat({der::Ctx(0, {der::Int(2)}), rest}) : rest);
  return der::Seq({tbs, der::AlgId("1.2.840.113549.1.1.11"), der::Tlv(0x03, {0x00, 0x01})});
}

// SpcIndirectDataContent in its ContentInfo: data, then DigestInfo.
inline Bytes SpcContent(std::string_view digest_oid, const Bytes& digest) {
  return der::Seq({der::Seq({der::Oid("1.3.6.1.4.1.311.2.1.15"), der::Seq({})}),
                   der::Seq({der::AlgId(digest_oid), der::Octets(digest)})});
}
inline Bytes SpcContentInfo(const Bytes& spc) {
  return der::Seq({der::Oid(oid::kSpcIndirectDataContent), der::Ctx(0, {spc})});
}

struct SignerParts {
  Bytes version = der::Int(1);
  Bytes issuer_and_serial = der::Seq({CaName(), der::Int(0x1234)});
  Bytes digest_algorithm = der::AlgId(oid::kSha256);
  // The whole [0] element, or nothing.
  std::optional<Bytes> authenticated =
      der::Ctx(0, {Attribute(oid::kContentType, {der::Oid(oid::kSpcIndirectDataContent)}),
                   Attribute(oid::kMessageDigest, {der::Octets(Bytes(32, 0x11))})});
  Bytes encryption_algorithm = der::AlgId(oid::kRsaEncryption);
  Bytes encrypted_digest = der::Octets(Bytes(16, 0xEE));
  // The whole [1] element, or nothing.
  std::optional<Bytes> unauthenticated;

  Bytes Encode() const {
    Bytes content = der::Cat({version, issuer_and_serial, digest_algorithm});
    if (authenticated) content = der::Cat({content, *authenticated});
    content = der::Cat({content, encryption_algorithm, encrypted_digest});
    if (unauthenticated) content = der::Cat({content, *unauthenticated});
    return der::Tlv(0x30, content);
  }
};

struct SignatureParts {
  std::string_view content_type = oid::kSignedData;
  Bytes version = der::Int(1);
  Bytes digest_algorithms = der::Set({der::AlgId(oid::kSha256)});
  Bytes content_info = SpcContentInfo(SpcContent(oid::kSha256, Bytes(32, 0xAB)));
  // The whole [0] and [1] elements, or nothing.
  std::optional<Bytes> certificates = der::Ctx(0, {Certificate(der::Int(0x1234), CaName())});
  std::optional<Bytes> crls;
  Bytes signer_infos = der::Set({SignerParts().Encode()});

  Bytes Encode() const {
    Bytes content = der::Cat({version, digest_algorithms, content_info});
    if (certificates) content = der::Cat({content, *certificates});
    if (crls) content = der::Cat({content, *crls});
    content = der::Cat({content, signer_infos});
    return der::Seq({der::Oid(content_type), der::Ctx(0, {der::Tlv(0x30, content)})});
  }
};

// An RFC 3161 token whose TSTInfo carries `gen_time`, signed by the CA's
// serial 0x77.
inline Bytes TimestampToken(const Bytes& gen_time) {
  const Bytes tst_info = der::Seq(
      {der::Int(1), der::Oid("1.2.3.4.1"),
       der::Seq({der::AlgId(oid::kSha256), der::Octets(Bytes(32, 0x5A))}), der::Int(99), gen_time});
  SignatureParts token;
  token.version = der::Int(3);
  token.content_info = der::Seq({der::Oid(oid::kTstInfo), der::Ctx(0, {der::Octets(tst_info)})});
  token.certificates = der::Ctx(0, {Certificate(der::Int(0x77), CaName())});
  SignerParts signer;
  signer.issuer_and_serial = der::Seq({CaName(), der::Int(0x77)});
  signer.authenticated =
      der::Ctx(0, {Attribute(oid::kContentType, {der::Oid(oid::kTstInfo)}),
                   Attribute(oid::kMessageDigest, {der::Octets(Bytes(32, 0x33))})});
  signer.encrypted_digest = der::Octets(Bytes(16, 0x44));
  token.signer_infos = der::Set({signer.Encode()});
  return token.Encode();
}

// A PKCS#9 counter-signer (a SignerInfo) with the given authenticated
// attributes (the whole element, whatever its tag).
inline Bytes CounterSigner(const Bytes& authenticated) {
  return der::Seq({der::Int(1), der::Seq({CaName(), der::Int(0x55)}), der::AlgId(oid::kSha1),
                   authenticated, der::AlgId(oid::kRsaEncryption), der::Octets(Bytes(8, 0x66))});
}
inline Bytes CounterSignerAttributes(std::initializer_list<Bytes> attributes) {
  return der::Ctx(0, attributes);
}

inline Bytes UnauthenticatedAttributes(std::initializer_list<Bytes> attributes) {
  return der::Ctx(1, attributes);
}

}  // namespace zun::filesystem_services::authenticode::test
