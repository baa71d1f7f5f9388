#include "serialization/source/serializer_error_record.h"

#include "zun/rtl/result_text.h"

namespace zun::serialization {

SerializerErrorRecord::SerializerErrorRecord(IServiceLocator* locator, result_t result,
                                             const SerializationDescriptor* descriptor,
                                             const FieldDescriptor* row, std::uint32_t context)
    : ServiceObject(locator),
      result_(result),
      simple_field_(row && row->flags < field_flags::kSimpleFieldLimit),
      context_(context),
      descriptor_(descriptor ? *descriptor : SerializationDescriptor{}),
      row_(row ? *row : kEndFieldRow) {}

result_t SerializerErrorRecord::GetResult(result_t* result) noexcept {
  if (!result) return results::kInvalidArgument;
  *result = result_;
  return results::kOk;
}

result_t SerializerErrorRecord::GetDescription(wstring_t* description) noexcept {
  if (!description) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (result_ == results::kInvalidArgument) {
      *description = u"Invalid descriptor or buffer pointer passed";
    } else if (result_ == results::kUnspecified) {
      *description = u"Serializer can't deserialize specified object with specified descriptor";
    } else {
      ResultCodeToText(result_, *description);
    }
    return results::kOk;
  });
}

result_t SerializerErrorRecord::GetStopOffset(std::uint32_t* offset) noexcept {
  if (!offset) return results::kInvalidArgument;
  *offset = stop_offset_;
  return results::kOk;
}

result_t SerializerErrorRecord::GetInfo(SerializerErrorInfo* info) noexcept {
  if (!info) return results::kInvalidArgument;
  info->text.clear();
  info->wide_text.clear();
  info->simple_field = simple_field_;
  info->context = context_;
  info->descriptor = descriptor_;
  info->field = row_;
  return results::kOk;
}

result_t SerializerErrorRecord::GetNext(ISerializerErrorInfo** next) noexcept {
  if (!next) return results::kInvalidArgument;
  *next = nullptr;
  if (!next_) return results::kFalse;
  *next = next_.get();
  (*next)->AddRef();
  return results::kOk;
}

void SerializerErrorRecord::Append(SerializerErrorRecord* record) noexcept {
  SerializerErrorRecord* last = this;
  while (last->next_) last = last->next_.get();
  last->next_.Assign(record);
}

void SerializerErrorRecord::SetStopOffset(std::uint32_t offset) noexcept {
  for (SerializerErrorRecord* r = this; r; r = r->next_.get()) r->stop_offset_ = offset;
}

}  // namespace zun::serialization
