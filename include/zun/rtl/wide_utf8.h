// UTF-16 framework strings to and from UTF-8 text, as storage documents and
// certificates hold it.
#pragma once

#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

// Appends the UTF-8 form of `text`: a surrogate pair becomes one 4-byte
// sequence, an unpaired surrogate its own 3-byte form (so it comes back as
// it was). Throws BadAllocation when memory runs out.
void AppendUtf8(std::u16string_view text, string_t& out);

// Replaces `out` with the UTF-16 form of `text`. Code points above the
// Basic Multilingual Plane become surrogate pairs; 3-byte forms of
// surrogates give those units. A lead byte of no UTF-8 form, a sequence cut
// short or a value above 0x10FFFF answers 0x80000046 with `out` unchanged;
// no memory answers 0x80000041.
result_t Utf8ToWide(std::string_view text, wstring_t& out) noexcept;

// As Utf8ToWide, but never fails on the text: a byte that does not begin a
// complete sequence becomes "?" and the continuation bytes after it are
// skipped. Throws BadAllocation when memory runs out.
void Utf8ToWideLenient(std::string_view text, wstring_t& out);

}  // namespace zun
