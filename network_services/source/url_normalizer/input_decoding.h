// The normalizer's input, UTF-8 or UTF-16, as UTF-16 units. Only well-formed
// text passes: overlong UTF-8, encoded surrogates, values past U+10FFFF,
// truncated sequences and lone UTF-16 surrogates answer 0x80000046, so no
// spelling of a delimiter can hide in an ill-formed sequence.
#pragma once

#include <cstddef>

#include "network_services/source/url_normalizer/url_parts.h"
#include "zun/rtl/result.h"

namespace zun::network_services::url_normalizer {

// Both fill `out` (emptied first) in two passes: count, size once, store.
result_t DecodeInput(const char* text, std::size_t length, UnitBuffer& out);
result_t DecodeInput(const char16_t* text, std::size_t length, UnitBuffer& out);

}  // namespace zun::network_services::url_normalizer
