// SignatureScanner: walks the signature graph over one block of data from
// its start. Every path whose conditions the data meets reports its format;
// a path that needs bytes beyond the block stays pending, which tells the
// caller that more data could add formats or raise confidences.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "format_recognizer/signature/signature_data.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace.h"

namespace zun::format_recognizer::signature_scanner {

// Format id to its best confidence.
using ScanResults = std::map<std::uint32_t, std::uint8_t>;

inline constexpr result_t kMorePathsPending = static_cast<result_t>(0x8000006c);

struct ScanPoint {
  NodeRef node;
  std::uint64_t position;  // of the next byte the point examines
};

struct ScanState {
  std::uint64_t offset = 0;  // of the block in the data
  std::vector<ScanPoint> points;
  ScanResults results;
};

class SignatureScanner {
 public:
  SignatureScanner(const SignatureData* data, ITracer* tracer) : data_(data), tracer_(tracer) {}
  virtual ~SignatureScanner() = default;
  SignatureScanner(const SignatureScanner&) = delete;
  SignatureScanner& operator=(const SignatureScanner&) = delete;

  // Replaces `results` by what [begin, end) matches. 0 when every path has
  // ended, kMorePathsPending when one needs more bytes, 0x80000046 without
  // signature data (results untouched).
  result_t RecognizeFormat(ScanResults& results, const std::uint8_t* begin,
                           const std::uint8_t* end) const;

 private:
  void ResetScan(ScanState& state) const;
  void ScanBlock(ScanState& state, const std::uint8_t* block, std::size_t size) const;
  // 0: pending; a failure code: the point has ended.
  result_t ProcessScanPoint(ScanState& state, std::size_t index, const std::uint8_t* block,
                            std::size_t size) const;

  const SignatureData* data_;
  InterfacePtr<ITracer> tracer_;
};

// The signature data compiled from kSignatures.
const SignatureData& ShippedSignatureData() noexcept;

}  // namespace zun::format_recognizer::signature_scanner
