// Integers written into framework strings with a stream-like format state
// (width, fill, alignment, base prefix), and the padding step that every
// writer of formatted items shares.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

// Where the padding of an item goes. The values follow the sign convention
// of the format state: right positive, internal zero, left negative.
enum class Alignment : int { kLeft = -1, kInternal = 0, kRight = 1 };

// Format flags use the standard stream values.
struct FormatState {
  static constexpr std::uint32_t kSkipWs = 0x1, kShowBase = 0x8, kLeft = 0x40, kRight = 0x80,
                                 kInternal = 0x100, kDec = 0x200, kOct = 0x400, kHex = 0x800;
  static constexpr std::uint32_t kAdjustField = kLeft | kRight | kInternal;
  static constexpr std::uint32_t kBaseField = kDec | kOct | kHex;

  std::uint32_t flags = kSkipWs | kDec;
  // Applies to the next item only; writers reset it to 0.
  std::int32_t width = 0;
  // Held wide; narrow writers narrow it.
  char16_t fill = u' ';

  bool show_base() const noexcept { return (flags & kShowBase) != 0; }
  Alignment alignment() const noexcept { return AlignmentOf(flags); }

  // As the standard streams decide: the adjust field must be exactly left or
  // internal, anything else aligns right.
  static constexpr Alignment AlignmentOf(std::uint32_t flags) noexcept {
    switch (flags & kAdjustField) {
      case kLeft:
        return Alignment::kLeft;
      case kInternal:
        return Alignment::kInternal;
      default:
        return Alignment::kRight;
    }
  }
};

// A destination of padded items: text goes to Write, and Fill(n) writes n
// copies of the sink's fill character (or nothing, when it has none).
template <class Sink>
concept PaddingSink = requires(Sink& sink, std::basic_string_view<typename Sink::char_type> text,
                               std::size_t count) {
  sink.Write(text);
  sink.Fill(count);
};

// Writes `prefix` (a sign, "0x") and `body` (the digits) padded to `width`:
// right: fill, prefix, body; internal: prefix, fill, body; left: prefix,
// body, fill. Answers the fill count it asked the sink for.
template <PaddingSink Sink>
std::size_t WritePadded(Sink& sink, std::basic_string_view<typename Sink::char_type> prefix,
                        std::basic_string_view<typename Sink::char_type> body, std::int64_t width,
                        Alignment alignment) {
  const std::int64_t length = static_cast<std::int64_t>(prefix.size() + body.size());
  const std::size_t padding = width > length ? static_cast<std::size_t>(width - length) : 0;
  if (alignment == Alignment::kRight && padding) sink.Fill(padding);
  if (!prefix.empty()) sink.Write(prefix);
  if (alignment == Alignment::kInternal && padding) sink.Fill(padding);
  if (!body.empty()) sink.Write(body);
  if (alignment == Alignment::kLeft && padding) sink.Fill(padding);
  return padding;
}

// The same with width and alignment of `state`; the width is reset to 0.
template <PaddingSink Sink>
std::size_t WritePadded(Sink& sink, std::basic_string_view<typename Sink::char_type> prefix,
                        std::basic_string_view<typename Sink::char_type> body, FormatState& state) {
  const std::int32_t width = state.width;
  state.width = 0;
  return WritePadded(sink, prefix, body, width, state.alignment());
}

// Appends `value` in `base` (2 to 36, digits "0123456789abcdefghijklmnopqrstuvwxyz")
// to `out`, padded by `state` (its width is reset to 0). Without `prefix`,
// show-base gives "0x" in base 16 and "0" in base 8. Answers 0, 0x80000046 for
// a base outside 2..36 (nothing written), or 0x80000041 when memory runs out
// (`out` unchanged). The narrow writer fills only when the fill character
// narrows to exactly one byte.
result_t WriteInteger(string_t& out, std::uint64_t value, unsigned base, FormatState& state,
                      std::optional<std::string_view> prefix = std::nullopt) noexcept;
result_t WriteInteger(wstring_t& out, std::uint64_t value, unsigned base, FormatState& state,
                      std::optional<std::u16string_view> prefix = std::nullopt) noexcept;

}  // namespace zun
