// Byte strings as text: the hex text of digests and serial numbers in
// results, and the hex dump of bytes in trace lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zun/rtl/string.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services {

// Two lower-case hex digits per byte, high nibble first, separated by one
// space, no space before or after: {0x0A, 0xFF} gives "0a ff" (3 * count - 1
// characters, none for no bytes). `out` is resized to that text. Throws
// BadAllocation when the string cannot grow.
void BytesToHexText(const std::uint8_t* bytes, std::size_t count, wstring_t& out);
// The same text from the last byte to the first (serial numbers, which
// certificates hold most significant byte first).
void BytesToHexTextReversed(const std::uint8_t* bytes, std::size_t count, wstring_t& out);

// "<empty>" for no bytes; otherwise "[" + the count in the line's number
// base + "]" + two lower-case hex digits per byte, no separators:
// {0x00, 0x1f, 0xa0, 0xff} gives "[4]001fa0ff". The line's base, width and
// fill are as before afterwards.
void HexDump(TraceFormatter& line, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace zun::filesystem_services
