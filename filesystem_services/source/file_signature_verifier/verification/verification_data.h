// VerificationData: what every step of one verification shares, on the
// stack of the verifier's call. It points to the caller's parameters and
// results (the extended forms too, for the second interface version) and
// carries the parsed signature and the file's digests.
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/verification/signed_data_fields.h"
#include "zun/file_signature/hash_value.h"
#include "zun/file_signature/verification_records.h"

namespace zun::filesystem_services {

// VerificationData::flags bits.
namespace data_flags {
inline constexpr std::uint32_t kEmbeddedSignatureFound = 0x1;
inline constexpr std::uint32_t kNoAuthenticodeHashes = 0x2;
inline constexpr std::uint32_t kHashesSupplied = 0x4;
}  // namespace data_flags

struct VerificationData {
  // The first interface version: no extended records. Neither may be null.
  VerificationData(VerificationParams* params, VerificationResults* results,
                   IAllocator* allocator = nullptr);
  // The second: each plain pointer is the extended record itself.
  VerificationData(VerificationParams2* params, VerificationResults2* results,
                   IAllocator* allocator = nullptr);
  VerificationData(const VerificationData&) = delete;
  VerificationData& operator=(const VerificationData&) = delete;

  VerificationParams* params;
  VerificationParams2* params2;
  VerificationResults* results;
  VerificationResults2* results2;
  std::uint32_t flags;
  SignedDataFields fields;
  HashValue sha1;
  HashValue sha256;
  HashValue md5;
};

}  // namespace zun::filesystem_services
