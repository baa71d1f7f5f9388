// The three flag words with which callers open files (FileHandle::Create,
// CreateIOFromFile).
#pragma once

#include <cstdint>

namespace zun::file_flags {

// Access and share word: bits, combined with |.
inline constexpr std::uint32_t ReadAccess = 0x1;
inline constexpr std::uint32_t WriteAccess = 0x2;
inline constexpr std::uint32_t ExecuteAccess = 0x4;
inline constexpr std::uint32_t ShareRead = 0x10000;
inline constexpr std::uint32_t ShareWrite = 0x20000;
inline constexpr std::uint32_t ShareDelete = 0x40000;

// Creation word: one value. Any value not listed opens an existing file.
inline constexpr std::uint32_t CreateAlways = 1;      // create, or empty an existing file
inline constexpr std::uint32_t CreateNew = 2;         // create; fails when the file exists
inline constexpr std::uint32_t OpenAlways = 3;        // open, or create a missing file
inline constexpr std::uint32_t OpenExisting = 4;      // open; fails when the file is missing
inline constexpr std::uint32_t TruncateExisting = 5;  // open and empty; needs WriteAccess

// Attribute word: bits.
inline constexpr std::uint32_t Normal = 0;
inline constexpr std::uint32_t ReadOnly = 0x1;
inline constexpr std::uint32_t Archive = 0x2;
inline constexpr std::uint32_t Hidden = 0x4;
inline constexpr std::uint32_t System = 0x8;
inline constexpr std::uint32_t NoBuffering = 0x10000;
inline constexpr std::uint32_t RandomAccess = 0x20000;
inline constexpr std::uint32_t SequentialAccess = 0x40000;

}  // namespace zun::file_flags
