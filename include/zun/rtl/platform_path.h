// The form in which wide paths reach the platform's file calls, and names
// come back from them.
//
// Linux file names are bytes and UTF-8 is what every tool shows them as, so a
// wide path is encoded as UTF-8 whatever the process locale says. Both the
// slash and the backslash separate path components in this library (see
// path.h), so a backslash reaches the file system as a slash: a directory
// tree made from "a\b" is found again as "a/b". A Linux name that holds a
// backslash cannot be reached through these helpers.
#pragma once

#include <string>
#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

// The UTF-8 form of `path` with every backslash a slash. Answers 0,
// 0x80010109 ("Invalid path name") for an unpaired surrogate or an embedded
// zero (no file name has one), or 0x80000041 when memory runs out.
result_t ToPlatformPath(std::u16string_view path, std::string& out) noexcept;

// The wide form of a name the file system reports (UTF-8 bytes). A byte that
// is not part of valid UTF-8 becomes the lone surrogate 0xDC00 + byte, so
// such a name is reported, never mistaken for another name, and gives
// 0x80010109 when it is handed back. Answers 0 or 0x80000041.
result_t FromPlatformName(std::string_view name, wstring_t& out) noexcept;

}  // namespace zun
