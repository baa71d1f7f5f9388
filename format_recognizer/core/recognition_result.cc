/*
 * Builds and reads the nodes of a singly linked result chain. Create copies the format's info and
 * takes a reference on the following node; the getters hand out a copy or a fresh reference.
 */
#include "format_recognizer/core/recognition_result.h"

namespace zun::format_recognizer {

result_t RecognitionResult::Create(IServiceLocator* locator, const FormatInfo& info,
                                   std::uint8_t certainty, IRecognitionResult* next,
                                   IRecognitionResult** out) noexcept {
  RecognitionResult* result = nullptr;
  if (result_t r = CreateObject(locator, &result); Failed(r)) return r;
  // Adopt takes over the reference from creation, so each early return below releases the
  // half-built object.
  InterfacePtr<RecognitionResult> held = InterfacePtr<RecognitionResult>::Adopt(result);
  try {
    result->info_ = info;
  } catch (...) {
    return ResultFromCurrentException(locator, "Exception during object construction: ");
  }
  result->certainty_ = certainty;
  result->next_.Assign(next);
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = held.Detach();
  return results::kOk;
}

result_t RecognitionResult::GetInfo(FormatInfo* info) noexcept {
  if (!ZUN_INTERNAL_CHECK(info != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), "RecognitionResult::GetInfo: ", [&] {
    *info = info_;
    return results::kOk;
  });
}

result_t RecognitionResult::GetCertainty(std::uint8_t* certainty) noexcept {
  if (!ZUN_INTERNAL_CHECK(certainty != nullptr)) return results::kInvalidArgument;
  *certainty = certainty_;
  return results::kOk;
}

result_t RecognitionResult::GetNext(IRecognitionResult** next) noexcept {
  if (!ZUN_INTERNAL_CHECK(next != nullptr)) return results::kInvalidArgument;
  // The last node answers kFalse and leaves *next as it was, so a caller walking the chain has to
  // stop on this code.
  if (!next_) return results::kFalse;
  *next = next_.get();
  (*next)->AddRef();
  return results::kOk;
}

}  // namespace zun::format_recognizer
