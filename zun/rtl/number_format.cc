/*
 * Turns an unsigned 64-bit value into digits of a given base and appends them, with an optional
 * prefix and padding, to a narrow or UTF-16 string. Both overloads share one template, which
 * builds the digits in a local buffer, chooses the prefix and reserves the room. Only then does it
 * pass a sink over the output string to the padding routine, so a refused base or failed
 * reservation appends nothing.
 */
#include "zun/rtl/number_format.h"

#include <new>
#include <stdexcept>

#include "zun/rtl/text_conversion.h"

namespace zun {
namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The array's size counts its terminating zero; without it 36 digits remain, so base 36 ends at
// 'z'.
constexpr unsigned kMaxBase = sizeof kDigits - 1;

// Appends to a string whose room was reserved beforehand, so it cannot fail.
template <class CharT>
struct StringSink {
  using char_type = CharT;
  basic_string_t<CharT>& out;
  std::optional<CharT> fill;

  void Write(std::basic_string_view<CharT> text) { out.append(text); }
  void Fill(std::size_t count) {
    // With no fill character the padding is dropped, and the text may end up shorter than the
    // requested width.
    if (fill) out.append(static_cast<typename basic_string_t<CharT>::size_type>(count), *fill);
  }
};

std::optional<char> NarrowFill(char16_t fill) noexcept {
  char bytes[kMaxMultiByteLength];
  // A fill that needs several bytes is refused, since repeating one byte of it would write broken
  // characters.
  if (NarrowChar(fill, bytes) != 1) return std::nullopt;
  return bytes[0];
}

template <class CharT>
result_t Write(basic_string_t<CharT>& out, std::uint64_t value, unsigned base, FormatState& state,
               std::optional<std::basic_string_view<CharT>> prefix) noexcept {
  if (base < 2 || base > kMaxBase) return results::kInvalidArgument;

  // Digits backwards from the end; base 2 needs one per bit.
  CharT digits[64];
  CharT* first = digits + 64;
  // The test comes last so that zero still yields one digit. For 255 in base 16 the remainders are
  // 15 and 15, giving "ff".
  do {
    *--first = static_cast<CharT>(kDigits[value % base]);
    value /= base;
  } while (value);
  const std::basic_string_view<CharT> body(first, static_cast<std::size_t>(digits + 64 - first));

  static constexpr CharT kHexPrefix[] = {'0', 'x'};
  std::basic_string_view<CharT> lead;
  // A prefix from the caller wins over the state's base marker, even when it is empty.
  if (prefix) {
    lead = *prefix;
  } else if (state.show_base() && base == 16) {
    lead = std::basic_string_view<CharT>(kHexPrefix, 2);
  } else if (state.show_base() && base == 8) {
    lead = std::basic_string_view<CharT>(kHexPrefix, 1);
  }

  std::optional<CharT> fill;
  if constexpr (sizeof(CharT) == 1) {
    fill = NarrowFill(state.fill);
  } else {
    fill = state.fill;
  }

  // All room first, so that a failure leaves `out` as it was.
  const std::uint64_t length = lead.size() + body.size();
  // A negative width counts as none; cast directly it would become a huge unsigned number.
  const std::uint64_t width = state.width > 0 ? static_cast<std::uint64_t>(state.width) : 0;
  // Width 8 with "0x" and "ff" has length 4 and total 8, so the reservation covers four fill
  // characters too.
  const std::uint64_t total = width > length ? width : length;
  if (total > basic_string_t<CharT>::kMaxSize - out.size()) return results::kOutOfMemory;
  try {
    out.reserve_extra(static_cast<typename basic_string_t<CharT>::size_type>(total));
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  } catch (const std::length_error&) {
    return results::kOutOfMemory;
  }
  StringSink<CharT> sink{out, fill};
  WritePadded(sink, lead, body, state);
  return results::kOk;
}

}  // namespace

result_t WriteInteger(string_t& out, std::uint64_t value, unsigned base, FormatState& state,
                      std::optional<std::string_view> prefix) noexcept {
  return Write(out, value, base, state, prefix);
}

result_t WriteInteger(wstring_t& out, std::uint64_t value, unsigned base, FormatState& state,
                      std::optional<std::u16string_view> prefix) noexcept {
  return Write(out, value, base, state, prefix);
}

}  // namespace zun
