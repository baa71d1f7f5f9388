// The form in which wide paths reach the platform's file calls.
//
// Linux file names are bytes, and UTF-8 is what every tool shows them as, so
// a wide path is encoded as UTF-8 whatever the process locale says.
#pragma once

#include <string>
#include <string_view>

#include "zun/rtl/result.h"

namespace zun {

// Answers 0 with `out` set, 0x80010109 ("Invalid path name") for an unpaired
// surrogate or an embedded zero (no file name has one), or 0x80000041 when
// memory runs out.
result_t ToPlatformPath(std::u16string_view path, std::string& out) noexcept;

}  // namespace zun
