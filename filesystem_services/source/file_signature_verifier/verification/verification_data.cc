/*
 * Sets up the record shared by the steps of one verification, deriving its starting flags from the
 * caller's parameters.
 */
#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"

namespace zun::filesystem_services {
namespace {

std::uint32_t FlagsOf(const VerificationParams& params) noexcept {
  return (params.verificationFlags & verification_flags::kNoAuthenticodeHashes)
             ? data_flags::kNoAuthenticodeHashes
             : 0;
}

}  // namespace

// params is dereferenced during initialisation, so its flags must be set beforehand; later changes
// do not reach flags.
VerificationData::VerificationData(VerificationParams* params, VerificationResults* results,
                                   IAllocator* allocator)
    : params(params),
      params2(nullptr),
      results(results),
      results2(nullptr),
      flags(FlagsOf(*params)),
      fields(allocator),
      sha1(allocator),
      sha256(allocator),
      md5(allocator) {}

// The base pointers and the extended ones address the same records, so a write through either is
// seen through both.
VerificationData::VerificationData(VerificationParams2* params, VerificationResults2* results,
                                   IAllocator* allocator)
    : VerificationData(static_cast<VerificationParams*>(params),
                       static_cast<VerificationResults*>(results), allocator) {
  params2 = params;
  results2 = results;
}

}  // namespace zun::filesystem_services
