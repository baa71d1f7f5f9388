// The reader of signed catalogs: a PKCS#7 SignedData whose content is a
// certificate trust list (1.3.6.1.4.1.311.10.1), each of whose subjects is a
// member file: its tag (subjectIdentifier, the member's digest as UTF-16LE
// hex text) and its digest (the SpcIndirectDataContent attribute). The
// content may stand in the [0] of the content info as it is, or wrapped in an
// OCTET STRING.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "zun/rtl/result.h"

namespace zun::filesystem_services::trust_provider {

struct CatalogMember {
  std::u16string tag;  // lower-case ASCII letters, no closing NUL
  std::uint32_t digestType = 0;  // hash type (1 SHA-1, 2 SHA-256, ...); 0 none or unknown
  std::vector<std::uint8_t> digest;  // empty when the member names none
};

struct CatalogContent {
  // The trust list's content octets (what the signer's messageDigest covers),
  // inside the bytes read.
  asn1::ByteView trustList;
  std::uint32_t signerCount = 0;
  std::vector<CatalogMember> members;
};

// 0, or 0x8000005a when `bytes` hold no catalog (anything else after the
// trust list, an element that cannot be read, a member without a tag).
result_t ReadCatalog(asn1::ByteView bytes, CatalogContent& catalog);

// `tag` as the reader keeps tags: ASCII letters lowered, closing NULs dropped.
std::u16string NormalizeCatalogTag(std::u16string_view tag);

}  // namespace zun::filesystem_services::trust_provider
