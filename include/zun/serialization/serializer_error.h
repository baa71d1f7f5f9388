// The error information a failed serializer call hands back: a chain of
// records, the innermost failing field first, one per structure level on the
// way out, each naming its descriptor, its field and the result.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/serialization/descriptor.h"

namespace zun {

// What GetInfo copies out.
struct SerializerErrorInfo {
  string_t text;          // left empty by this module's serializers
  wstring_t wide_text;    // likewise
  bool simple_field;      // the failing row's flags are below 0x1000
  std::uint32_t context;  // the serializer's word: the element index in arrays, else 0xFFFFFFFF
  SerializationDescriptor descriptor;  // a copy of the failing structure's record
  FieldDescriptor field;               // a copy of the failing row
};

struct ISerializerErrorInfo;

struct ISerializerError : IObject {
  static constexpr iid_t kIid = 0x04850b50;
  virtual result_t GetResult(result_t* result) = 0;
  // For 0x80000046 "Invalid descriptor or buffer pointer passed", for
  // 0x8000004b "Serializer can't deserialize specified object with specified
  // descriptor", else the result code's text.
  virtual result_t GetDescription(wstring_t* description) = 0;

 protected:
  ~ISerializerError() = default;
};

struct ISerializerErrorInfo : IObject {
  static constexpr iid_t kIid = 0x8a6b996d;
  // The byte offset (binary) at which the serializer stopped.
  virtual result_t GetStopOffset(std::uint32_t* offset) = 0;
  virtual result_t GetInfo(SerializerErrorInfo* info) = 0;
  // 0 and the next record (one reference), or null and 1 at the end of the
  // chain; 0x80000046 for a null out pointer.
  virtual result_t GetNext(ISerializerErrorInfo** next) = 0;

 protected:
  ~ISerializerErrorInfo() = default;
};

}  // namespace zun
