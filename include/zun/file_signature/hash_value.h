// Digests as the file signature verifier exchanges them: the hash types of
// the parameters' and results' hash fields, the class ids of the hash
// calculators, and HashValue, a digest with the class id that made it.
#pragma once

#include <cstdint>

#include "zun/rtl/bytes.h"
#include "zun/rtl/result.h"
#include "zun/rtl/std_allocator.h"

namespace zun {

// The hash types of hash fields.
namespace hash_types {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSha1 = 1;
inline constexpr std::uint32_t kSha256 = 2;
inline constexpr std::uint32_t kSha384 = 3;
inline constexpr std::uint32_t kSha512 = 4;
inline constexpr std::uint32_t kMd5 = 5;
// Several digests of one file in one field: the "COMB" blob.
inline constexpr std::uint32_t kCombined = 0xFFFF;
}  // namespace hash_types

// The class ids of the hash calculators.
inline constexpr clsid_t CLSID_Sha1HashCalculator = 0xe65cc80a;
inline constexpr clsid_t CLSID_Sha224HashCalculator = 0x9230f996;
inline constexpr clsid_t CLSID_Sha256HashCalculator = 0xc74fb072;
inline constexpr clsid_t CLSID_Sha384HashCalculator = 0xe12588f9;
inline constexpr clsid_t CLSID_Sha512HashCalculator = 0xb990e5dd;
inline constexpr clsid_t CLSID_Md5HashCalculator = 0x345548d7;

struct HashValue {
  HashValue() = default;
  explicit HashValue(IAllocator* allocator) : bytes(StdAllocator<std::uint8_t>(allocator)) {}

  clsid_t classId = 0;  // the calculator that made it; 0 for none
  Bytes bytes;          // the digest
};

}  // namespace zun
