/*
 * Converts between UTF-16 text and the multi-byte encoding of the current C locale. WalkWide and
 * WalkNarrow go through the text character by character and hand the result to a sink. ConvertInto
 * runs the same walk twice, first with a Counter to size the output and then with a Writer to fill
 * it, so both passes must make the same decisions. The result_t functions report faults as codes,
 * while the overloads that return a string turn them into exceptions.
 */
#include "zun/rtl/text_conversion.h"

#include <cstring>
#include <cuchar>
#include <cwchar>
#include <new>
#include <stdexcept>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/utf8.h"

namespace zun {
namespace {

// Special returns of the standard conversion functions: an invalid sequence, a sequence cut off by
// the end, and a further character from bytes consumed earlier. They are huge as sizes, so they
// must be sorted out before a result is used as a length.
constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);
constexpr std::size_t kIncomplete = static_cast<std::size_t>(-2);
constexpr std::size_t kPending = static_cast<std::size_t>(-3);

// What a wide string can hold.
constexpr bool IsScalarValue(char32_t c) noexcept { return c <= 0x10FFFF && !IsSurrogate(c); }

// Counts what a walk emits.
template <class CharT>
struct Counter {
  std::size_t count = 0;
  bool Put(const CharT*, std::size_t n) noexcept {
    count += n;
    return true;
  }
};

// Writes what a walk emits into room counted before; refuses to overrun it.
template <class CharT>
struct Writer {
  CharT* at;
  std::size_t room;
  std::size_t written = 0;
  bool Put(const CharT* p, std::size_t n) noexcept {
    // `written` never exceeds `room`, so the subtraction cannot wrap, whereas written + n might.
    if (n > room - written) {
      // The encoding changed between counting and converting.
      ZUN_INTERNAL_CHECK_FAILED();
      return false;
    }
    std::memcpy(at + written, p, n * sizeof(CharT));
    written += n;
    return true;
  }
};

// Emits the multi-byte form of each character of [begin, end).
template <class Sink>
result_t WalkWide(const char16_t* begin, const char16_t* end, Sink& sink) noexcept {
  // Carries the shift state from one character to the next, for encodings that have one.
  std::mbstate_t state{};
  for (const char16_t* p = begin; p != end;) {
    char32_t c;
    p += DecodeUtf16(p, end, c);
    char bytes[kMaxMultiByteLength];
    std::size_t n = 1;
    if (c == 0) {
      bytes[0] = 0;
      // A null character is written as one plain zero byte and the state starts over, so embedded
      // nulls survive and the text goes on after them.
      state = std::mbstate_t{};
    } else {
      if (IsSurrogate(c)) return results::kInvalidArgument;
      n = std::c32rtomb(bytes, c, &state);
      if (n == kInvalid || n == 0) return results::kInvalidArgument;
    }
    if (!sink.Put(bytes, n)) return results::kUnexpected;
  }
  return results::kOk;
}

// Emits the UTF-16 units of each multi-byte character of [begin, end).
template <class Sink>
result_t WalkNarrow(const char* begin, const char* end, Sink& sink) noexcept {
  std::mbstate_t state{};
  // Bounds the characters one multi-byte sequence may stand for.
  int pending = 0;
  for (const char* p = begin; p != end;) {
    char16_t units[2];
    std::size_t n = 1;
    // Handled here because mbrtoc32 returns 0 for a null character, which tells nothing about how
    // far to advance. That is why a return of 0 below counts as invalid.
    if (*p == 0) {
      units[0] = 0;
      state = std::mbstate_t{};
      ++p;
    } else {
      char32_t c;
      const std::size_t r = std::mbrtoc32(&c, p, static_cast<std::size_t>(end - p), &state);
      if (r == kInvalid || r == kIncomplete || r == 0) return results::kInvalidArgument;
      if (r == kPending) {
        // This case consumes no bytes, so `p` stands still; without a limit the loop might never
        // end. The fifth one in a row fails.
        if (++pending > 4) return results::kInvalidArgument;
      } else {
        pending = 0;
        p += r;
      }
      if (!IsScalarValue(c)) return results::kInvalidArgument;
      n = EncodeUtf16(c, units);
    }
    if (!sink.Put(units, n)) return results::kUnexpected;
  }
  return results::kOk;
}

// Counts, sizes `out` and converts. On invalid text the valid part stays.
template <class From, class To, class Walk>
result_t ConvertInto(const From* begin, const From* end, basic_string_t<To>& out, std::uint32_t pos,
                     Walk walk) noexcept {
  Counter<To> counter;
  // A fault is kept rather than returned at once, so that the valid text before it is still
  // converted.
  const result_t counted = walk(begin, end, counter);
  // Written as a subtraction so that pos + count cannot wrap around.
  if (counter.count > basic_string_t<To>::kMaxSize - pos) return results::kOutOfMemory;
  try {
    out.resize(pos + static_cast<std::uint32_t>(counter.count));
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  } catch (const std::length_error&) {
    return results::kOutOfMemory;
  }
  // Taken after the resize, which may have moved the buffer. With pos 3 and a count of 5, the
  // string has 8 characters and the writer fills the last 5.
  Writer<To> writer{out.data() + pos, counter.count};
  const result_t written = walk(begin, end, writer);
  // Walks stop at the first fault, so the second one ends where the count did.
  out.resize(pos + static_cast<std::uint32_t>(writer.written));
  // Invalid text is the expected fault and falls through to the result of the counting pass;
  // another failure of the writing pass is reported as it is.
  if (Failed(written) && written != results::kInvalidArgument) return written;
  return Failed(counted) ? counted : written;
}

bool ValidRange(const void* begin, const void* end) noexcept {
  // Equal pointers are an empty range, even when both are null.
  return begin == end || (begin && end && begin < end);
}

// Lack of memory becomes BadAllocation, any other failure BadCast; a success is passed through.
result_t Throwing(result_t r) {
  if (r == results::kOutOfMemory) throw BadAllocation();
  if (Failed(r)) throw BadCast();
  return r;
}

}  // namespace

// Converts one character with a fresh state, so it does not depend on earlier calls. 0 means it
// has no multi-byte form; the null character gives one zero byte and returns 1.
std::size_t NarrowChar(char32_t code_point, char (&out)[kMaxMultiByteLength]) noexcept {
  if (code_point == 0) {
    out[0] = 0;
    return 1;
  }
  if (!IsScalarValue(code_point)) return 0;
  std::mbstate_t state{};
  const std::size_t n = std::c32rtomb(out, code_point, &state);
  return n == kInvalid ? 0 : n;
}

std::size_t WidenChar(const char* begin, const char* end, char32_t& out) noexcept {
  // Set first, so that `out` is 0 on each failing path. A null character also leaves 0 there but
  // returns 1, so the return value has to be tested.
  out = 0;
  if (!ZUN_INTERNAL_CHECK(begin && begin < end)) return 0;
  if (*begin == 0) return 1;
  std::mbstate_t state{};
  char32_t c;
  const std::size_t r = std::mbrtoc32(&c, begin, static_cast<std::size_t>(end - begin), &state);
  if (r == kInvalid || r == kIncomplete || r == kPending || r == 0 || !IsScalarValue(c)) return 0;
  out = c;
  return r;
}

std::size_t EncodeUtf16(char32_t code_point, char16_t (&out)[2]) noexcept {
  if (code_point < 0x10000) {
    out[0] = static_cast<char16_t>(code_point);
    return 1;
  }
  if (code_point > 0x10FFFF) return 0;
  out[0] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
  // The low ten bits can come straight from the code point because subtracting 0x10000 does not
  // touch them. U+1F600 gives 0xF600 >> 10 = 0x3D, so D83D, and then DC00 + 0x200 = DE00.
  out[1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  return 2;
}

// Returns the units consumed, 0 only for an empty or null range. An unpaired surrogate comes back
// as its own value with length 1, so callers that need real characters must test for it.
std::size_t DecodeUtf16(const char16_t* place, const char16_t* end, char32_t& out) noexcept {
  if (!place || place >= end) {
    out = 0;
    return 0;
  }
  const char16_t high = place[0];
  if (high >= 0xD800 && high <= 0xDBFF && place + 1 < end) {
    const char16_t low = place[1];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
      out = ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00) + 0x10000;
      return 2;
    }
  }
  out = high;
  return 1;
}

result_t CountNarrowBytes(const char16_t* begin, const char16_t* end, std::size_t& count) noexcept {
  count = 0;
  if (!ValidRange(begin, end)) return results::kInvalidArgument;
  Counter<char> counter;
  const result_t r = WalkWide(begin, end, counter);
  // Set on failure too: the count then covers the text before the fault.
  count = counter.count;
  return r;
}

result_t CountWideUnits(const char* begin, const char* end, std::size_t& count) noexcept {
  count = 0;
  if (!ValidRange(begin, end)) return results::kInvalidArgument;
  Counter<char16_t> counter;
  const result_t r = WalkNarrow(begin, end, counter);
  count = counter.count;
  return r;
}

result_t WideToNarrow(const char16_t* text, std::size_t length, string_t& out,
                      std::uint32_t pos) noexcept {
  // A null pointer is accepted with length 0, as an empty view may carry one.
  if (!text && length) return results::kInvalidArgument;
  return ConvertInto(text, text + length, out, pos,
                     [](const char16_t* b, const char16_t* e, auto& sink) noexcept {
                       return WalkWide(b, e, sink);
                     });
}

result_t WideToNarrow(std::u16string_view text, string_t& out, std::uint32_t pos) noexcept {
  return WideToNarrow(text.data(), text.size(), out, pos);
}

result_t NarrowToWide(std::string_view text, wstring_t& out, std::uint32_t pos) noexcept {
  return ConvertInto(
      text.data(), text.data() + text.size(), out, pos,
      [](const char* b, const char* e, auto& sink) noexcept { return WalkNarrow(b, e, sink); });
}

result_t Widen(std::string_view text, wstring_t& out) noexcept { return NarrowToWide(text, out); }

result_t Narrow(std::u16string_view text, string_t& out) noexcept {
  return WideToNarrow(text, out);
}

wstring_t Widen(std::string_view text, IAllocator* allocator) {
  wstring_t out(allocator);
  Throwing(NarrowToWide(text, out));
  return out;
}

wstring_t Widen(const char* text, IAllocator* allocator) {
  // A string_view must not be built from a null pointer, so null is widened as empty text.
  return Widen(text ? std::string_view(text) : std::string_view(), allocator);
}

string_t Narrow(std::u16string_view text, IAllocator* allocator) {
  string_t out(allocator);
  Throwing(WideToNarrow(text, out));
  return out;
}

}  // namespace zun
