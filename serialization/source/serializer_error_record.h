// SerializerErrorRecord: one link of the error chain a failed serializer call
// hands back (zun/serialization/serializer_error.h).
#pragma once

#include "zun/rtl/object.h"
#include "zun/serialization/serializer_error.h"

namespace zun::serialization {

class SerializerErrorRecord final
    : public ServiceObject<SerializerErrorRecord, ISerializerError, ISerializerErrorInfo> {
 public:
  // `descriptor` and `row` may be null (a failure outside any field).
  SerializerErrorRecord(IServiceLocator* locator, result_t result,
                        const SerializationDescriptor* descriptor, const FieldDescriptor* row,
                        std::uint32_t context);

  result_t GetResult(result_t* result) noexcept override;
  result_t GetDescription(wstring_t* description) noexcept override;
  result_t GetStopOffset(std::uint32_t* offset) noexcept override;
  result_t GetInfo(SerializerErrorInfo* info) noexcept override;
  result_t GetNext(ISerializerErrorInfo** next) noexcept override;

  // Appends `record` at the end of the chain (taking a reference).
  void Append(SerializerErrorRecord* record) noexcept;
  // Sets the offset in this record and every following one.
  void SetStopOffset(std::uint32_t offset) noexcept;

 private:
  result_t result_;
  std::uint32_t stop_offset_ = 0;
  bool simple_field_;
  std::uint32_t context_;
  SerializationDescriptor descriptor_;
  FieldDescriptor row_;
  InterfacePtr<SerializerErrorRecord> next_;
};

}  // namespace zun::serialization
