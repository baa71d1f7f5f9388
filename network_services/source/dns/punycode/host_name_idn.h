// Host names between their Unicode form and the ASCII form DNS carries, in
// which a label with non-ASCII characters is "xn--" and its punycode.
//
// Labels are split at full stops: "." and, for HostNameToAscii, also the
// ideographic and full-width stops U+3002, U+FF0E and U+FF61, each written
// as ".". Empty labels and repeated or leading stops stay as they are. A
// label holds at most 256 UTF-16 units.
//
// Results: 0; 0x80000062 ("Out of space") for a label of more than 256
// units; 0x8000004b ("Unspecified error") for a label that does not convert.
// On a failure `out` holds the labels converted before the failing one.
// Both throw only std::bad_alloc (BadAllocation) of `out`.
#pragma once

#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun::network_services::dns {

// The longest label, in UTF-16 units, and the longest encoded label.
inline constexpr std::size_t kMaxIdnLabel = 256;

// True when a unit of 0x80 or above occurs.
bool HasNonAscii(std::u16string_view text) noexcept;

// True when `text` is longer than four units and begins with "xn--" in any
// mix of case.
bool HasAceLabel(std::u16string_view text) noexcept;

// Every label with a unit of 0x80 or above becomes "xn--" and the punycode
// of its code points (a surrogate pair is one code point; a lone surrogate
// does not convert); other labels are copied.
result_t HostNameToAscii(std::u16string_view name, wstring_t& out);

// Every label that begins with "xn--" in any case and has more after it is
// decoded (a unit above 0x7F in it does not convert); code points above
// 0xFFFF come out as surrogate pairs. Other labels are copied.
result_t HostNameToUnicode(std::u16string_view name, wstring_t& out);

}  // namespace zun::network_services::dns
