// The English texts of result codes, header-only so that a host can show
// them without the module's runtime. Texts are static; looking one up
// allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "zun/rtl/result.h"

namespace zun {
namespace result_texts {

// One code and its text. The code is kept unsigned so that rows sort as they are written: as
// signed values the 0x8... codes would come before 0. The text points to a string literal, so
// nobody frees it.
struct TextRow {
  std::uint32_t code;
  const char16_t* text;
};

// Sorted by code: looked up by binary search.
inline constexpr std::array kFrameworkTexts{
    TextRow{0x00000000, u"No error"},
    TextRow{0x00000001, u"False"},
    TextRow{0x80000001, u"Interface not supported"},
    TextRow{0x80000040, u"Unexpected"},
    TextRow{0x80000041, u"Out of memory"},
    TextRow{0x80000042, u"Not supported"},
    TextRow{0x80000043, u"Not implemented"},
    TextRow{0x80000044, u"Buffer too small"},
    TextRow{0x80000045, u"Access denied"},
    TextRow{0x80000046, u"Invalid argument"},
    TextRow{0x8000004a, u"Not matched"},
    TextRow{0x8000004b, u"Unspecified error"},
    TextRow{0x8000004c, u"Not found"},
    TextRow{0x8000004d, u"Found"},
    TextRow{0x8000004f, u"Locked"},
    TextRow{0x80000050, u"Not locked"},
    TextRow{0x80000051, u"Operation cancelled"},
    TextRow{0x80000057, u"Method not found"},
    TextRow{0x80000058, u"Stack is empty"},
    TextRow{0x80000059, u"Media error"},
    TextRow{0x8000005a, u"Invalid signature"},
    TextRow{0x8000005b, u"Invalid version"},
    TextRow{0x8000005c, u"Invalid size"},
    TextRow{0x8000005d, u"Invalid type"},
    TextRow{0x8000005e, u"Invalid index"},
    TextRow{0x80000062, u"Out of space"},
    TextRow{0x80000063, u"Not ready"},
    TextRow{0x80000064, u"Less than"},
    TextRow{0x80000065, u"More than"},
    TextRow{0x80000066, u"Prohibited"},
    TextRow{0x80000067, u"Already done"},
    TextRow{0x80000068, u"Need reboot"},
    TextRow{0x80000069, u"Bases corrupted"},
    TextRow{0x8000006a, u"Invalid state"},
    TextRow{0x8000006b, u"Not initialized"},
    TextRow{0x8000006c, u"Insufficient resources"},
    TextRow{0x80000180, u"Property not found"},
    TextRow{0x80000221, u"Operation timeout"},
};

// Kept apart from the framework rows so that each family has its own fallback text. The array
// takes its size from the rows, and a new row must go in at its place by code.
inline constexpr std::array kPlatformTexts{
    TextRow{0x80010100, u"Unspecified platform error"},
    TextRow{0x80010101, u"Invalid handle"},
    TextRow{0x80010102, u"File not found"},
    TextRow{0x80010103, u"Path not found"},
    TextRow{0x80010104, u"Sharing violation"},
    TextRow{0x80010105, u"Already exists"},
    TextRow{0x80010106, u"Wait abandoned"},
    TextRow{0x80010107, u"Symbol not found"},
    TextRow{0x80010108, u"Sxs is incorrect"},
    TextRow{0x80010109, u"Invalid path name"},
};

// Compares each row with the one before it. Equal codes are rejected as well, so a code cannot
// have two texts. A table of one row passes without a comparison.
template <std::size_t N>
constexpr bool IsSorted(const std::array<TextRow, N>& rows) {
  for (std::size_t i = 1; i < N; ++i)
    if (rows[i - 1].code >= rows[i].code) return false;
  return true;
}
// Checked at compile time, because the binary search in Find could miss existing rows in a table
// that is out of order.
static_assert(IsSorted(kFrameworkTexts) && IsSorted(kPlatformTexts));

template <std::size_t N>
constexpr const char16_t* Find(const std::array<TextRow, N>& rows, result_t code,
                               const char16_t* fallback) {
  // Back to the unsigned form, to match the order of the rows.
  const auto key = static_cast<std::uint32_t>(code);
  // Stops at the first row whose code is not below the key, which need not be an equal one.
  auto it = std::lower_bound(rows.begin(), rows.end(), key,
                             [](const TextRow& row, std::uint32_t k) { return row.code < k; });
  // The end test comes first, since a key above the last row leaves nothing to read. For
  // 0x80000047 the search stops at 0x8000004a, the codes differ and the fallback is returned;
  // 0x80000222 runs to the end with the same outcome.
  return it != rows.end() && it->code == key ? it->text : fallback;
}

}  // namespace result_texts

// The framework table; any unlisted value gives "Unknown result code".
constexpr const char16_t* FrameworkResultText(result_t code) noexcept {
  return result_texts::Find(result_texts::kFrameworkTexts, code, u"Unknown result code");
}

// The platform table; any unlisted value gives "Unknown platform result code".
constexpr const char16_t* PlatformResultText(result_t code) noexcept {
  // A framework code passed here finds no row: 0x80000046 stops at 0x80010100 and gets the
  // fallback.
  return result_texts::Find(result_texts::kPlatformTexts, code, u"Unknown platform result code");
}

// The text of `code` from the table of its family.
constexpr const char16_t* ResultText(result_t code) noexcept {
  // The family is decided before the search, so an unlisted code still gets the fallback of its
  // own family: 0x80010200 gives the platform one, 0x80000200 the framework one.
  return IsPlatformResult(code) ? PlatformResultText(code) : FrameworkResultText(code);
}

}  // namespace zun
