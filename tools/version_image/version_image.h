// Executable images with a version resource, built byte by byte for the
// version information's tests and fuzz seeds: an NE image of our own (MZ
// stub, NE header, resource table, 16-bit block) and a PE32 image around a
// resource section, with the version block nodes of both forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zun::tools {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields, appended or stored at `at`.
void Put16(Bytes& b, std::uint16_t v);
void Put32(Bytes& b, std::uint32_t v);
void Set16(Bytes& b, std::size_t at, std::uint16_t v);
void Set32(Bytes& b, std::size_t at, std::uint32_t v);
void Pad4(Bytes& b);

// A zero-terminated narrow text as bytes.
Bytes Text(const std::string& s);

// A 16-bit version block node: length, value length, narrow key, value,
// children, each part on a 4-byte boundary.
Bytes NarrowNode(const std::string& key, const Bytes& value, const std::vector<Bytes>& children);

// A 32-bit version block node: length, value length (characters for a text
// value, bytes otherwise), type (1 text), UTF-16 key, value, children. The
// key and a text value are ASCII.
Bytes WideNode(const std::string& key, const Bytes& value, bool text,
               const std::vector<Bytes>& children);
// An ASCII text as a zero-terminated UTF-16 value.
Bytes WideText(const std::string& s);

// The fixed version information (52 bytes) of version major.minor.build.
Bytes FixedInfo(std::uint16_t major, std::uint16_t minor, std::uint16_t build);

// A 16-bit block of version 3.1.103 with the company "Old Soft" in
// 0x040904E4.
Bytes NeBlock();
// A 32-bit block of version 2.5.7 with the company "Wide Soft" in
// 0x040904B0.
Bytes PeBlock();

// An NE executable: MZ stub, NE header, a resource table with an icon and a
// version resource, and `block` behind it, lengths in units of 1 << shift.
Bytes NeImage(const Bytes& block, std::uint16_t shift = 4);

// A PE32 image around a resource section of the caller's: the section
// starts at virtual address 0x1000 and file offset 0x200.
Bytes PeImage(const Bytes& resources);
// A resource directory of one id entry.
Bytes Directory(std::uint32_t id, std::uint32_t offset);
// A PE32 image whose resource tree (version, id 1, language 0x0409) leads
// to `block`.
Bytes PeVersionImage(const Bytes& block);

}  // namespace zun::tools
