#include "serialization/source/serializer_error_record.h"

#include "zun/rtl/result_text.h"

namespace zun::serialization {

result_t SerializerErrorRecord::GetDescription(wstring_t* description) noexcept {
  if (!description) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (result() == results::kInvalidArgument) {
      *description = u"Invalid descriptor or buffer pointer passed";
    } else if (result() == results::kUnspecified) {
      *description = u"Serializer can't deserialize specified object with specified descriptor";
    } else {
      ResultCodeToText(result(), *description);
    }
    return results::kOk;
  });
}

result_t SerializerErrorRecord::GetStopOffset(std::uint32_t* offset) noexcept {
  if (!offset) return results::kInvalidArgument;
  *offset = stop_offset_;
  return results::kOk;
}

void SerializerErrorRecord::SetStopOffset(std::uint32_t offset) noexcept {
  for (SerializerErrorRecord* r = this; r; r = r->next()) r->stop_offset_ = offset;
}

}  // namespace zun::serialization
