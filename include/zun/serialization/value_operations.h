// The operations of a value type that has its own byte and text forms (the
// network-address types): the serializers store such a value not field by
// field but through these.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/string.h"
#include "zun/serialization/descriptor.h"

namespace zun {

struct ValueOperations {
  std::uint32_t version;  // 2
  // Replaces the content of `out` with the value's byte form (never empty).
  result_t (*write_bytes)(const void* value, ByteVector& out);
  // Reads the byte form at span.begin and advances span.begin past it;
  // 0x8000005c when the span is shorter than the form (nothing is consumed
  // then, except a leading version byte).
  result_t (*read_bytes)(void* value, ConstByteRange& span);
  // Replaces `out` with the text form.
  result_t (*write_text)(const void* value, string_t& out);
  // Parses the whole of `text`; 0x8000004b when it does not match.
  result_t (*read_text)(void* value, std::string_view text);
};

}  // namespace zun
