#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"

namespace zun::filesystem_services::authenticode {

result_t SignatureProcessor::VerifySignatureViaCatalog(const wstring_t&, VerificationData& data) {
  data.results->flags = 0;
  return results::kFalse;
}

result_t SignatureProcessor::FindHashInCatalogs(FileHandle*, const std::uint8_t*, std::uint32_t, const wstring_t&,
                                                VerificationData& data) {
  data.results->flags = 0;
  return results::kFalse;
}

}  // namespace zun::filesystem_services::authenticode
