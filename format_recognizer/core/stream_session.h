// StreamRecognitionSession: recognition of data that arrives in portions.
// Each portion is appended (at most 0x100000 bytes in all) and the agents
// whose minimum size the buffer has reached run on everything buffered; an
// agent leaves the session when it says "not matched" or answers anything
// unexpected. For one caller at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "format_recognizer/core/recognizer.h"

namespace zun::format_recognizer {

inline constexpr std::size_t kMaxSessionBuffer = 0x100000;

class StreamRecognitionSession final
    : public ServiceObject<StreamRecognitionSession, IStreamRecognitionSession> {
 public:
  explicit StreamRecognitionSession(IServiceLocator* locator) : ServiceObject(locator) {}

  void Init(FormatRecognizer* root, const Recognizer& recognizer,
            const std::vector<IoProperty>& properties, std::uint64_t data_size);

  result_t ProcessPortion(const ConstByteRange* portion, RecognitionInfo* info) noexcept override;
  result_t GetResult(IRecognitionResult** result) noexcept override;

 private:
  result_t Process(const ConstByteRange& portion, RecognitionInfo& info);

  InterfacePtr<FormatRecognizer> root_;
  std::uint8_t exact_mode_ = 0;
  std::vector<IoProperty> properties_;
  std::uint64_t data_size_ = kUnknownSize;
  std::multimap<std::uint32_t, ProgramEntry> pending_;
  std::vector<std::uint8_t> buffer_;
  InterfacePtr<IRecognitionResult> last_result_;

 public:
  static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
};

}  // namespace zun::format_recognizer
