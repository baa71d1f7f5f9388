/*
 * Answers questions about digest and signature algorithms from two constant tables. One ties each
 * digest type to its OID, as text and as octets, and to its length, and is searched by type or by
 * OID text; the other names weak signature algorithms. Being known doesn't mean being strong: MD5
 * parses like the rest, so a caller has to ask IsWeakDigest as well.
 */
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"

namespace zun::filesystem_services::authenticode {
namespace {

struct DigestAlgorithm {
  std::uint32_t type;
  std::string_view oid;
  // In bytes: 32 for SHA-256, which is 256 bits.
  std::uint32_t length;
  std::span<const std::uint8_t> octets;
};

constexpr std::uint8_t kSha1Octets[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
constexpr std::uint8_t kSha256Octets[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr std::uint8_t kSha384Octets[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
constexpr std::uint8_t kSha512Octets[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
constexpr std::uint8_t kMd5Octets[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};

constexpr DigestAlgorithm kDigests[] = {
    {hash_types::kSha1, oid::kSha1, 20, kSha1Octets},
    {hash_types::kSha256, oid::kSha256, 32, kSha256Octets},
    {hash_types::kSha384, oid::kSha384, 48, kSha384Octets},
    {hash_types::kSha512, oid::kSha512, 64, kSha512Octets},
    {hash_types::kMd5, oid::kMd5, 16, kMd5Octets},
};

// Null for a type not in the table; the lookups by type below turn that into zero or an empty
// view.
const DigestAlgorithm* Find(std::uint32_t type) noexcept {
  for (const DigestAlgorithm& d : kDigests) {
    if (d.type == type) return &d;
  }
  return nullptr;
}

struct WeakSignatureAlgorithm {
  std::string_view oid;
  // Not unique: md4WithRSAEncryption stands beside two different OIDs, so a name can't be turned
  // back into one.
  std::string_view name;
};

// PKCS #1 and the older OIW identifiers.
constexpr WeakSignatureAlgorithm kWeakSignatureAlgorithms[] = {
    {"1.2.840.113549.1.1.2", "md2WithRSAEncryption"},
    {"1.2.840.113549.1.1.3", "md4WithRSAEncryption"},
    {"1.2.840.113549.1.1.4", "md5WithRSAEncryption"},
    {"1.3.14.3.2.2", "md4WithRSA"},
    {"1.3.14.3.2.3", "md5WithRSA"},
    {"1.3.14.3.2.4", "md4WithRSAEncryption"},
    {"1.3.14.3.2.24", "md2WithRSASignature"},
    {"1.3.14.3.2.25", "md5WithRSASignature"},
};

}  // namespace

bool IsWeakDigest(std::uint32_t type) noexcept { return type == hash_types::kMd5; }

// An empty result means the OID is not listed as weak, which includes OIDs that are not known at
// all.
std::string_view WeakSignatureAlgorithmName(std::string_view oid_text) noexcept {
  for (const WeakSignatureAlgorithm& a : kWeakSignatureAlgorithms) {
    if (a.oid == oid_text) return a.name;
  }
  return {};
}

result_t ParseDigestHashAlgorithmString(std::string_view oid_text, std::uint32_t& type) noexcept {
  // Reset first, so an unknown OID doesn't leave the caller with an earlier type.
  type = hash_types::kNone;
  for (const DigestAlgorithm& d : kDigests) {
    if (d.oid == oid_text) {
      type = d.type;
      return results::kOk;
    }
  }
  return results::kNotFound;
}

result_t ParseDigestEncryptionAlgorithmString(std::string_view oid_text,
                                              std::uint32_t& algorithm) noexcept {
  algorithm = 0;
  // Accepts just the one RSA identifier; any other text leaves `algorithm` at 0.
  if (oid_text != oid::kRsaEncryption) return results::kNotFound;
  algorithm = kDigestEncryptionRsa;
  return results::kOk;
}

// 0 stands for an unknown type, as no table entry has that length.
std::uint32_t DigestLength(std::uint32_t type) noexcept {
  const DigestAlgorithm* d = Find(type);
  return d ? d->length : 0;
}

// The view refers to constant static data, so it stays valid and the caller frees nothing.
std::span<const std::uint8_t> DigestAlgorithmOidOctets(std::uint32_t type) noexcept {
  const DigestAlgorithm* d = Find(type);
  return d ? d->octets : std::span<const std::uint8_t>();
}

std::string_view DigestAlgorithmOid(std::uint32_t type) noexcept {
  const DigestAlgorithm* d = Find(type);
  return d ? d->oid : std::string_view();
}

}  // namespace zun::filesystem_services::authenticode
