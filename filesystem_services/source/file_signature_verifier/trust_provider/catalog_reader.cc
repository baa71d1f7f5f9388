#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_reader.h"

#include <algorithm>
#include <array>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_tags.h"
#include "zun/file_signature/hash_value.h"

namespace zun::filesystem_services::trust_provider {
namespace {

using asn1::Asn1Reader;
using asn1::ByteView;

constexpr result_t kMalformed = ResultCode(0x8000005a);

// OID content octets.
constexpr std::array<std::uint8_t, 9> kSignedData = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02};
constexpr std::array<std::uint8_t, 9> kTrustList = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0a, 0x01};
constexpr std::array<std::uint8_t, 10> kIndirectData = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
constexpr std::array<std::uint8_t, 5> kSha1 = {0x2b, 0x0e, 0x03, 0x02, 0x1a};
constexpr std::array<std::uint8_t, 8> kMd5 = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05};
// 2.16.840.1.101.3.4.2.{1,2,3}: SHA-256, SHA-384, SHA-512.
constexpr std::array<std::uint8_t, 8> kSha2Prefix = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02};

template <std::size_t N>
bool Equal(ByteView bytes, const std::array<std::uint8_t, N>& oid) {
  return bytes.size() == N && std::equal(bytes.begin(), bytes.end(), oid.begin());
}

bool IsOid(const Asn1Reader& r, ByteView& content) {
  return r.IsValid() && r.IsType(asn1::tag_class::Universal, asn1::universal_tag::ObjectIdentifier) &&
         Succeeded(r.GetContent(content));
}

bool Is(const Asn1Reader& r, std::uint32_t tag) {
  return r.IsValid() && r.IsType(asn1::tag_class::Universal, tag);
}

bool Children(const Asn1Reader& r, Asn1Reader& children) {
  return r.IsValid() && r.constructed() && Succeeded(r.GetChildren(children)) && children.IsValid();
}

std::uint32_t DigestType(ByteView oid) {
  if (Equal(oid, kSha1)) return hash_types::kSha1;
  if (Equal(oid, kMd5)) return hash_types::kMd5;
  if (oid.size() == 9 && std::equal(kSha2Prefix.begin(), kSha2Prefix.end(), oid.begin())) {
    switch (oid[8]) {
      case 1: return hash_types::kSha256;
      case 2: return 3;  // SHA-384
      case 3: return 4;  // SHA-512
      default: break;
    }
  }
  return 0;
}

// SpcIndirectDataContent: SEQUENCE { data SEQUENCE, DigestInfo SEQUENCE {
// AlgorithmIdentifier, OCTET STRING } }.
bool ReadIndirectData(const Asn1Reader& value, CatalogMember& member) {
  Asn1Reader fields, algorithm, oid;
  if (!Is(value, asn1::universal_tag::Sequence) || !Children(value, fields)) return false;
  if (!Is(fields, asn1::universal_tag::Sequence) || Failed(fields.Next())) return false;
  Asn1Reader digestInfo = fields;
  if (!Is(digestInfo, asn1::universal_tag::Sequence) || !Children(digestInfo, algorithm)) return false;
  ByteView oidBytes, digest;
  if (!Is(algorithm, asn1::universal_tag::Sequence) || !Children(algorithm, oid) || !IsOid(oid, oidBytes)) {
    return false;
  }
  if (Failed(algorithm.Next()) || !Is(algorithm, asn1::universal_tag::OctetString) ||
      algorithm.constructed() || Failed(algorithm.GetContent(digest))) {
    return false;
  }
  member.digestType = DigestType(oidBytes);
  member.digest.assign(digest.begin(), digest.end());
  return true;
}

// TrustedSubject: SEQUENCE { OCTET STRING tag, SET OF Attribute OPTIONAL }.
bool ReadMember(const Asn1Reader& subject, CatalogMember& member) {
  Asn1Reader fields;
  ByteView tag;
  if (!Is(subject, asn1::universal_tag::Sequence) || !Children(subject, fields)) return false;
  if (!Is(fields, asn1::universal_tag::OctetString) || fields.constructed() || Failed(fields.GetContent(tag)) ||
      tag.size() % 2 != 0) {
    return false;
  }
  std::u16string text;
  for (std::size_t i = 0; i < tag.size(); i += 2) text.push_back(static_cast<char16_t>(tag[i] | tag[i + 1] << 8));
  member.tag = NormalizeCatalogTag(text);
  if (member.tag.empty()) return false;
  if (Failed(fields.Next())) return true;  // no attributes
  Asn1Reader attribute;
  if (!Is(fields, asn1::universal_tag::Set)) return false;
  if (!Children(fields, attribute)) return fields.length() == 0;
  for (; attribute.IsValid(); attribute.Next()) {
    Asn1Reader parts, values;
    ByteView oid;
    if (!Is(attribute, asn1::universal_tag::Sequence) || !Children(attribute, parts) || !IsOid(parts, oid)) {
      return false;
    }
    if (!Equal(oid, kIndirectData)) continue;
    if (Failed(parts.Next()) || !Is(parts, asn1::universal_tag::Set) || !Children(parts, values) ||
        !ReadIndirectData(values, member)) {
      return false;
    }
  }
  return true;
}

// CertificateTrustList: subjectUsage, listIdentifier?, sequenceNumber?,
// thisUpdate, nextUpdate?, subjectAlgorithm, trustedSubjects?, [0]
// extensions?. The subjects are the only SEQUENCE after the algorithm.
bool ReadTrustList(ByteView list, CatalogContent& catalog) {
  Asn1Reader top(list), fields;
  if (!Is(top, asn1::universal_tag::Sequence) || !Children(top, fields)) return false;
  if (!Is(fields, asn1::universal_tag::Sequence)) return false;  // subjectUsage
  if (Failed(top.GetContent(catalog.trustList))) return false;
  int sequences = 1;
  while (Succeeded(fields.Next()) && fields.IsValid()) {
    if (fields.IsType(asn1::tag_class::ContextSpecific, 0)) continue;
    if (!Is(fields, asn1::universal_tag::Sequence)) continue;
    if (++sequences < 3) continue;  // the subject algorithm
    Asn1Reader subject;
    if (!Children(fields, subject)) {
      if (fields.length() != 0) return false;
      continue;
    }
    for (; subject.IsValid(); subject.Next()) {
      CatalogMember member;
      if (!ReadMember(subject, member)) return false;
      catalog.members.push_back(std::move(member));
    }
  }
  return sequences >= 2;
}

}  // namespace

std::u16string NormalizeCatalogTag(std::u16string_view tag) {
  while (!tag.empty() && tag.back() == u'\0') tag.remove_suffix(1);
  std::u16string out(tag);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

result_t ReadCatalog(ByteView bytes, CatalogContent& catalog) {
  catalog = CatalogContent();
  Asn1Reader info(bytes), fields, explicitly, signedData, contentInfo, content;
  ByteView oid;
  if (!Is(info, asn1::universal_tag::Sequence) || info.element().size() != bytes.size()) return kMalformed;
  if (!Children(info, fields) || !IsOid(fields, oid) || !Equal(oid, kSignedData)) return kMalformed;
  if (Failed(fields.Next()) || !fields.IsType(asn1::tag_class::ContextSpecific, 0) ||
      !Children(fields, explicitly) || !Is(explicitly, asn1::universal_tag::Sequence) ||
      !Children(explicitly, signedData)) {
    return kMalformed;
  }
  // version, digestAlgorithms, then the content info.
  if (!Is(signedData, asn1::universal_tag::Integer) || Failed(signedData.Next()) ||
      !Is(signedData, asn1::universal_tag::Set) || Failed(signedData.Next()) ||
      !Is(signedData, asn1::universal_tag::Sequence) || !Children(signedData, contentInfo) ||
      !IsOid(contentInfo, oid) || !Equal(oid, kTrustList)) {
    return kMalformed;
  }
  if (Failed(contentInfo.Next()) || !contentInfo.IsType(asn1::tag_class::ContextSpecific, 0) ||
      !Children(contentInfo, content)) {
    return kMalformed;
  }
  ByteView list = content.element();
  const bool wrapped = Is(content, asn1::universal_tag::OctetString);
  if (wrapped) {
    // A wrapped list must be one primitive string: its octets are the list.
    if (content.constructed() || Failed(content.GetContent(list))) return kMalformed;
  }
  if (!ReadTrustList(list, catalog)) return kMalformed;
  // The signer signs a wrapped list's octets whole.
  if (wrapped) catalog.trustList = list;
  // certificates [0] and crls [1] are optional; the signer infos end it.
  while (Succeeded(signedData.Next()) && signedData.IsValid()) {
    if (signedData.tag_class() == asn1::tag_class::ContextSpecific) continue;
    if (!Is(signedData, asn1::universal_tag::Set)) return kMalformed;
    Asn1Reader signer;
    if (Children(signedData, signer)) {
      for (; signer.IsValid(); signer.Next()) ++catalog.signerCount;
    }
  }
  return results::kOk;
}

}  // namespace zun::filesystem_services::trust_provider
