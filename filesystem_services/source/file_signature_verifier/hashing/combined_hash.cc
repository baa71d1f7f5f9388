#include "filesystem_services/source/file_signature_verifier/hashing/combined_hash.h"

#include <cstring>
#include <iterator>

#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::filesystem_services {
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'O', 'M', 'B'};

// The parts a blob may carry, in the order the writer writes them.
struct Part {
  std::uint16_t key;
  clsid_t class_id;
  HashValue VerificationData::*value;
};
constexpr Part kParts[] = {
    {1, CLSID_Sha1HashCalculator, &VerificationData::sha1},
    {2, CLSID_Sha256HashCalculator, &VerificationData::sha256},
    {5, CLSID_Md5HashCalculator, &VerificationData::md5},
};

const Part* PartOfKey(std::uint16_t key) noexcept {
  for (const Part& part : kParts)
    if (part.key == key) return &part;
  return nullptr;
}

result_t Store(HashValue& value, clsid_t class_id, const std::uint8_t* begin,
               const std::uint8_t* end) {
  try {
    value.bytes.assign(begin, end);
  } catch (...) {
    return ResultFromCaughtException();
  }
  value.classId = class_id;
  return results::kOk;
}

}  // namespace

result_t TakeSuppliedHash(VerificationData& data) {
  const VerificationParams& params = *data.params;
  if (params.hash.empty() || params.hashType > hash_types::kCombined) return results::kUnspecified;
  if (params.hashType == hash_types::kCombined) return ParseCombinedHash(data);
  const std::uint8_t* begin = params.hash.data();
  const std::uint8_t* end = begin + params.hash.size();
  switch (params.hashType) {
    case hash_types::kSha1:
      return Store(data.sha1, CLSID_Sha1HashCalculator, begin, end);
    case hash_types::kSha256:
      return Store(data.sha256, CLSID_Sha256HashCalculator, begin, end);
    case hash_types::kMd5:
      return Store(data.md5, CLSID_Md5HashCalculator, begin, end);
    default:
      return results::kUnspecified;
  }
}

result_t ParseCombinedHash(VerificationData& data) {
  const Bytes& blob = data.params->hash;
  ZUN_INTERNAL_CHECK(!blob.empty());
  if (blob.size() < sizeof kMagic || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0)
    return results::kUnspecified;
  const std::uint8_t* p = blob.data() + sizeof kMagic;
  const std::uint8_t* const end = blob.data() + blob.size();
  while (p != end) {
    if (end - p < 2) return results::kUnspecified;
    const auto key = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    const Part* part = PartOfKey(key);
    if (!part) return results::kUnspecified;
    const std::uint32_t length = DigestLengthOf(part->class_id);
    if (static_cast<std::size_t>(end - p) < length) return results::kInvalidType;
    if (result_t r = Store(data.*part->value, part->class_id, p, p + length); Failed(r)) return r;
    p += length;
  }
  return results::kOk;
}

result_t WriteCombinedHash(VerificationData& data) {
  std::size_t length = sizeof kMagic;
  for (const Part& part : kParts) {
    const std::size_t digest = DigestLengthOf(part.class_id);
    if ((data.*part.value).bytes.size() == digest) length += 2 + digest;
  }
  Bytes& field = data.results->hash;
  try {
    field.assign(length, 0);
  } catch (...) {
    return ResultFromCaughtException();
  }
  data.results->hashType = hash_types::kCombined;
  std::uint8_t* out = std::copy(std::begin(kMagic), std::end(kMagic), field.data());
  for (const Part& part : kParts) {
    const Bytes& digest = (data.*part.value).bytes;
    if (digest.size() != DigestLengthOf(part.class_id)) continue;
    *out++ = static_cast<std::uint8_t>(part.key);
    *out++ = static_cast<std::uint8_t>(part.key >> 8);
    out = std::copy(digest.begin(), digest.end(), out);
  }
  return results::kOk;
}

}  // namespace zun::filesystem_services
