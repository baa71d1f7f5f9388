// Where a walk over a described structure is, as the descriptor walker and
// the codecs compiled for described types (binary_codec.h) both keep it.
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"

namespace zun {

// Where a walk is: the nesting depth, the element being visited inside an
// array (kNoElement outside) and whether a missing value is an error.
struct WalkPosition {
  static constexpr std::uint32_t kNoElement = 0xFFFFFFFFu;
  // Structures nest at most this deep: deeper data answers 0x8000004b.
  static constexpr std::uint32_t kMaxDepth = 64;

  std::uint32_t depth = 0;
  std::uint32_t element_index = kNoElement;
  bool strict = false;
};

// What the walker takes for a value that is not there: outside strict reads
// such a field keeps the value it had.
constexpr bool IsMissingValue(result_t r) noexcept {
  return r == results::kNotFound || r == results::kFileNotFound || r == results::kPathNotFound;
}

}  // namespace zun
