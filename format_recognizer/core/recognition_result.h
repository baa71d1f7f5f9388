// RecognitionResult: one selected format of a recognition, linked to the
// next one of the selection.
#pragma once

#include "zun/format_recognizer/recognizer.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class RecognitionResult final : public ServiceObject<RecognitionResult, IRecognitionResult> {
 public:
  explicit RecognitionResult(IServiceLocator* locator) : ServiceObject(locator) {}

  // Builds a result in `*out` holding a reference to `next`.
  static result_t Create(IServiceLocator* locator, const FormatInfo& info, std::uint8_t certainty,
                         IRecognitionResult* next, IRecognitionResult** out) noexcept;

  result_t GetInfo(FormatInfo* info) noexcept override;
  result_t GetCertainty(std::uint8_t* certainty) noexcept override;
  result_t GetNext(IRecognitionResult** next) noexcept override;
  result_t Reserved() noexcept override { return results::kNotImplemented; }

 private:
  FormatInfo info_;
  std::uint8_t certainty_ = 0;
  InterfacePtr<IRecognitionResult> next_;
};

}  // namespace zun::format_recognizer
