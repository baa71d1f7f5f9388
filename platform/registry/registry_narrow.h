// Internal to platform/registry: the narrow forms of the registry calls.
//
// Narrow text is in the process's multi-byte encoding (the C library's
// current LC_CTYPE); the registry keeps names and strings as UTF-16. This
// layer sits below the runtime's text conversions and so carries its own two
// small ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform::detail {

// UTF-16 of `text`, a zero byte giving a zero unit. False when `text` holds
// a byte sequence the encoding does not accept or that it cuts short.
bool NarrowToUtf16(std::string_view text, std::u16string& out);

// The narrow form of `text`, a zero unit giving a zero byte. A character the
// encoding cannot show, or an unpaired surrogate, becomes '?', as the
// original platform's narrow calls show it.
std::string Utf16ToNarrow(std::u16string_view text);

// Value types whose data the narrow calls convert: REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ.
bool IsStringType(std::uint32_t type) noexcept;

// The data of a value as the narrow calls show it: strings converted from
// their UTF-16LE units (an odd last byte is dropped), everything else as it
// is.
std::vector<std::uint8_t> NarrowFormOfData(std::uint32_t type,
                                           const std::vector<std::uint8_t>& data);

// UTF-16LE bytes of `units`, and back (an odd last byte is dropped).
std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view units);
std::u16string Utf16FromLeBytes(const std::uint8_t* data, std::size_t size);

}  // namespace zun::platform::detail
