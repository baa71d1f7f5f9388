// The format processors: each hashes one format's stream through a range
// reader (its holder receives every hashed byte), sets the data's flag 0x1
// when it meets an embedded signature, has the signature judged by the
// signature processor, and, when it is trusted, narrows the holder to the
// signature's digest. The signature is judged before the bulk of the file is
// hashed, so that a trusted file's bulk feeds one digest.
//
// Results: 0, or the failure of a step, traced as the verifier's check
// record (sources "format_processors/pe_processor", ".../cab_processor",
// ".../msi_processor") or its error line.
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"
#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"
#include "zun/rtl/iio.h"

namespace zun::filesystem_services {

// The stream's format from its first bytes (any stream failure: kUnknown).
enum class StreamFormat : std::uint32_t { kUnknown = 0, kPe = 1, kCab = 2, kMsi = 3 };
StreamFormat DetectStreamFormat(IIO* stream);

class PeProcessor {
 public:
  explicit PeProcessor(authenticode::SignatureProcessor& signatures) : signatures_(signatures) {}
  // PE32 and PE32+. The certificate table must be a sequence of
  // WIN_CERTIFICATE entries, each 8-byte aligned, with nothing but zero
  // padding between and after them (0x80000042 otherwise); the first entry
  // is verified.
  result_t CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader, VerificationData& data);

 private:
  authenticode::SignatureProcessor& signatures_;
};

class CabProcessor {
 public:
  explicit CabProcessor(authenticode::SignatureProcessor& signatures) : signatures_(signatures) {}
  result_t CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader, VerificationData& data);

 private:
  authenticode::SignatureProcessor& signatures_;
};

// Installer databases: compound files whose root holds the signature stream
// U+0005 "DigitalSignature"; the hash covers every other stream's bytes and
// every storage's class id, in binary name order. Databases that also carry
// "MsiDigitalSignatureEx" hash it like any other stream, so they do not verify.
class MsiProcessor {
 public:
  explicit MsiProcessor(authenticode::SignatureProcessor& signatures) : signatures_(signatures) {}
  result_t CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader, VerificationData& data);

 private:
  authenticode::SignatureProcessor& signatures_;
};

}  // namespace zun::filesystem_services
