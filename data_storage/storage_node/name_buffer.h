// The buffer convention by which storages copy names out (GetName,
// GetNodeName, GetValueName).
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/result.h"

namespace zun::data_storage {

// What a buffer too small for the name gets.
enum class ShortBuffer {
  // Nothing is copied; *size becomes the length plus 1; 0x80000044.
  kRefuse,
  // As much as fits before a NUL; *size becomes the number copied; 0. A null
  // buffer, whatever the size, only reports the length plus 1.
  kTruncate,
};

// A size of 0 copies nothing and sets *size to the length plus 1 (result 0).
// A null buffer with a nonzero size answers 0x80000046 (kRefuse). Otherwise
// the name and a NUL are copied and *size becomes the length. A null `size`
// answers 0x80000046.
result_t CopyName(std::string_view name, char* buffer, std::uint32_t* size,
                  ShortBuffer mode) noexcept;

}  // namespace zun::data_storage
