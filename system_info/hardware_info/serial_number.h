// The text a disk reports as its serial number, made readable.
#pragma once

#include <string>
#include <string_view>

namespace zun::system_info {

// Disks report the serial either as hexadecimal text of its bytes or as the
// characters themselves, and in both with the bytes of each pair swapped.
// Decodes the hexadecimal form when the whole text is one (white space
// passes through; a decoded byte that is neither 0 nor printable means it is
// not), else takes the text as it stands (any unprintable character gives an
// empty result), then swaps each pair back and trims white space at both
// ends. Fewer than two characters give an empty result. Character classes
// are those of the C locale.
void NormalizeSerialNumber(std::string_view text, std::string& out);

}  // namespace zun::system_info
