// SerializerErrorRecord: one link of the error chain a failed serializer call
// hands back (zun/serialization/serializer_error.h).
#pragma once

#include "serialization/source/error_record.h"
#include "zun/rtl/object.h"
#include "zun/serialization/serializer_error.h"

namespace zun::serialization {

class SerializerErrorRecord final
    : public ServiceObject<SerializerErrorRecord, ISerializerError, ISerializerErrorInfo>,
      public ErrorRecord<SerializerErrorRecord> {
 public:
  // `descriptor` and `row` may be null (a failure outside any field).
  SerializerErrorRecord(IServiceLocator* locator, result_t result,
                        const SerializationDescriptor* descriptor, const FieldDescriptor* row,
                        std::uint32_t context)
      : ServiceObject(locator), ErrorRecord(result, descriptor, row, context) {}

  result_t GetResult(result_t* result) noexcept override { return CopyResult(result); }
  result_t GetDescription(wstring_t* description) noexcept override;
  result_t GetStopOffset(std::uint32_t* offset) noexcept override;
  result_t GetInfo(SerializerErrorInfo* info) noexcept override { return CopyInfo(info); }
  result_t GetNext(ISerializerErrorInfo** next) noexcept override { return CopyNext(next); }

  // Sets the offset in this record and every following one.
  void SetStopOffset(std::uint32_t offset) noexcept;

 private:
  std::uint32_t stop_offset_ = 0;
};

}  // namespace zun::serialization
