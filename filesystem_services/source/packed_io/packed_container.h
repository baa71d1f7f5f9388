// The packed container ("SQZE"): a read-only file of named entries, packed
// with an LZ77 bit stream, checked by a CRC-32 and scrambled by one byte.
// docs/formats/packed_container.md gives the bytes.
//
// The reader holds everything in memory, and so refuses before allocating
// what no honest container asks for: an input or an unpacked size above
// kMaxPackedBytes, or an unpacked size above kMaxExpansion times the packed
// size (the most the bit layout can expand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zun::filesystem_services::packed {

inline constexpr std::uint32_t kMagic = 0x455A5153;      // "SQZE"
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kEntryTag = 0x454C4946;   // "FILE"
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntryHeaderSize = 12;
// Every unpacked byte is combined with it by exclusive or; writers of
// containers for this module use the same value.
inline constexpr std::uint8_t kScrambleByte = 0xA7;
inline constexpr std::size_t kMaxPackedBytes = 256u << 20;
inline constexpr std::uint64_t kMaxExpansion = 79;

// One entry of a container, or the reader's input (a name and the bytes).
struct PackedEntry {
  std::string name;
  std::vector<std::uint8_t> data;
};

using PackedEntries = std::vector<PackedEntry>;

// 0 when `input.data` is a valid container, 1 otherwise. Entries are appended
// to `out` as they are read (those before a failure stay). Once the header's
// sizes pass, `input.data` is cut to the header and the packed stream.
int ReadPackedContainer(PackedEntry& input, PackedEntries& out);

// The container in the file at `path` (narrow, the process's encoding),
// read whole; 1 when it cannot be opened. A read error ends the reading and
// the container is judged on the bytes read so far.
int ReadPackedFile(std::string_view path, PackedEntries& out);

// Decodes `packed` into `out` up to its end marker and answers the bytes
// written; nothing when the stream would read past its end, write past
// `out`, reach before the start of `out`, or ends without the marker.
std::optional<std::size_t> DecodePackedStream(std::span<const std::uint8_t> packed,
                                              std::span<std::uint8_t> out) noexcept;

// CRC-32 of ISO-HDLC (zlib's and PKZIP's); 0 for a null pointer.
std::uint32_t ComputeCrc32(const std::uint8_t* bytes, std::size_t length) noexcept;

}  // namespace zun::filesystem_services::packed
