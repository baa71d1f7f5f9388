/*
 * Converts host names between Unicode and ASCII one label at a time. ForEachLabel splits the name,
 * writes the stops and passes each non-empty label to LabelToAscii or LabelToUnicode, which append
 * to the same output. These two translate between UTF-16 and the code points that the punycode
 * functions work on. Their fixed arrays depend on the label limit that ForEachLabel checks first.
 */
#include "network_services/source/dns/punycode/host_name_idn.h"

#include <cstdint>

#include "network_services/source/dns/punycode/punycode.h"
#include "zun/rtl/text_conversion.h"

namespace zun::network_services::dns {
namespace {

constexpr std::u16string_view kAcePrefix = u"xn--";
// Room for the code points of one decoded label.
constexpr std::uint32_t kMaxDecodedLabel = 1024;

bool IsFullStop(char16_t c) noexcept {
  return c == u'.' || c == u'\u3002' || c == u'\uFF0E' || c == u'\uFF61';
}

char16_t AsciiLower(char16_t c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithAcePrefix(std::u16string_view label) noexcept {
  // Has to come first, as the loop indexes four units without a check.
  if (label.size() < kAcePrefix.size()) return false;
  for (std::size_t i = 0; i < kAcePrefix.size(); ++i) {
    if (AsciiLower(label[i]) != kAcePrefix[i]) return false;
  }
  return true;
}

// Walks the labels of `name`, writing a "." for every stop; `convert` gets
// each label and answers a result. Stops at the first failure.
template <class IsStop, class Convert>
result_t ForEachLabel(std::u16string_view name, wstring_t& out, IsStop is_stop,
                      Convert convert) {
  // Happens before `name` is read, so `name` must not be a view into `out`.
  out.clear();
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = begin;
    while (end < name.size() && !is_stop(name[end])) ++end;
    const std::u16string_view label = name.substr(begin, end - begin);
    // Checked before `convert` runs, whose local arrays hold kMaxIdnLabel entries and are filled
    // without further checks.
    if (label.size() > kMaxIdnLabel) return results::kOutOfSpace;
    if (!label.empty()) {
      if (result_t r = convert(label); Failed(r)) return r;
    }
    // The end is tested after the label, so "a." still gets its stop and then ends on an empty
    // label, and an empty name succeeds with empty output.
    if (end == name.size()) return results::kOk;
    out.push_back(u'.');
    begin = end + 1;
  }
}

result_t LabelToAscii(std::u16string_view label, wstring_t& out) {
  // An ASCII label keeps its case, and one that already starts with "xn--" is not encoded again.
  if (!HasNonAscii(label)) {
    out.append(label);
    return results::kOk;
  }
  // A code point takes at least one unit, so a label of 256 units cannot overfill this.
  std::uint32_t code_points[kMaxIdnLabel];
  std::uint32_t count = 0;
  const char16_t* place = label.data();
  const char16_t* const end = place + label.size();
  while (place < end) {
    char32_t c;
    place += DecodeUtf16(place, end, c);
    if (c >= 0xD800 && c <= 0xDFFF) return results::kUnspecified;  // a lone surrogate
    code_points[count++] = c;
  }
  char encoded[kMaxIdnLabel];
  // Goes in as the capacity and comes back as the length written. The prefix is not counted, so a
  // converted label can reach 260 units.
  std::uint32_t length = sizeof encoded;
  if (PunycodeEncode(count, code_points, &length, encoded) != kPunycodeSuccess)
    return results::kUnspecified;
  // Written only once encoding has succeeded, so a failing label leaves nothing of itself in
  // `out`.
  out.append(kAcePrefix);
  for (std::uint32_t i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(encoded[i]));
  return results::kOk;
}

result_t LabelToUnicode(std::u16string_view label, wstring_t& out) {
  if (label.size() <= kAcePrefix.size() || !StartsWithAcePrefix(label)) {
    out.append(label);
    return results::kOk;
  }
  const std::u16string_view digits = label.substr(kAcePrefix.size());
  char narrow[kMaxIdnLabel];
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Cutting a wider unit to 8 bits would let it pass for a digit.
    if (digits[i] > 0x7F) return results::kUnspecified;
    // At most 256 - 4 = 252 digits remain after the prefix, so `narrow` has room.
    narrow[i] = static_cast<char>(digits[i]);
  }
  std::uint32_t decoded[kMaxDecodedLabel];
  std::uint32_t count = kMaxDecodedLabel;
  if (PunycodeDecode(static_cast<std::uint32_t>(digits.size()), narrow, &count, decoded) !=
      kPunycodeSuccess)
    return results::kUnspecified;
  // PunycodeDecode has refused surrogates and values above 0x10FFFF, so two units are enough for
  // each code point.
  for (std::uint32_t i = 0; i < count; ++i) {
    char16_t units[2];
    out.append(units, static_cast<wstring_t::size_type>(EncodeUtf16(decoded[i], units)));
  }
  return results::kOk;
}

}  // namespace

bool HasNonAscii(std::u16string_view text) noexcept {
  for (char16_t c : text) {
    if (c >= 0x80) return true;
  }
  return false;
}

bool HasAceLabel(std::u16string_view text) noexcept {
  return text.size() > kAcePrefix.size() && StartsWithAcePrefix(text);
}

result_t HostNameToAscii(std::u16string_view name, wstring_t& out) {
  return ForEachLabel(name, out, IsFullStop,
                      [&](std::u16string_view label) { return LabelToAscii(label, out); });
}

result_t HostNameToUnicode(std::u16string_view name, wstring_t& out) {
  // Splits at "." alone; the other full stops are ordinary characters of a label here.
  return ForEachLabel(
      name, out, [](char16_t c) { return c == u'.'; },
      [&](std::u16string_view label) { return LabelToUnicode(label, out); });
}

}  // namespace zun::network_services::dns
