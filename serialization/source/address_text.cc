/*
 * Converts between text and IPv4 or IPv6 addresses, with optional port and scope. The endpoint
 * parsers call the address parsers, which call ParseRun for their numbers; a shared position moves
 * from one to the next, and the endpoint parsers then require that it reached the end of the text.
 * Parsers write their outputs only on success, so a failed call leaves the caller's position and
 * value as they were. The writers append to the string they are given and never clear it.
 */
#include "serialization/source/address_text.h"

#include <cstdio>

namespace zun::serialization {

namespace {

// Knows digits up to f whatever the base, so the caller must reject those too large for its own.
// -1 marks any other character.
int DigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// A run of digits of `base` from *pos, at most `max` (longer values fail).
bool ParseRun(std::string_view text, std::size_t* pos, unsigned base, std::uint64_t max,
              std::uint64_t* value) noexcept {
  std::uint64_t v = 0;
  std::size_t at = *pos;
  for (; at < text.size(); ++at) {
    const int d = DigitValue(text[at]);
    if (d < 0 || static_cast<unsigned>(d) >= base) break;
    v = v * base + static_cast<unsigned>(d);
    // Checking after each digit keeps v at or below max before the next multiplication, so a long
    // run of digits cannot overflow 64 bits. The limit is on the value, not the length: "00001"
    // reads as 1.
    if (v > max) return false;
  }
  if (at == *pos) return false;
  *pos = at;
  *value = v;
  return true;
}

// "0x1f" gives 31 and "010" gives 8. "0x" without a digit after it fails. In "08" the octal run
// stops before the 8, so the part reads as 0 and the caller meets the 8 where it expects "." or
// the end.
bool ParseIpv4Part(std::string_view text, std::size_t* pos, std::uint64_t* value) noexcept {
  std::size_t at = *pos;
  if (at >= text.size() || !IsDigit(text[at])) return false;
  if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    at += 2;
    if (!ParseRun(text, &at, 16, 255, value)) return false;
  } else if (text[at] == '0') {
    if (!ParseRun(text, &at, 8, 255, value)) return false;
  } else if (!ParseRun(text, &at, 10, 255, value)) {
    return false;
  }
  *pos = at;
  return true;
}

void AppendText(string_t& out, const char* text) { out.append(text); }

void AppendHex16(std::uint32_t group, string_t& out) {
  char buffer[8];
  std::snprintf(buffer, sizeof(buffer), "%x", static_cast<unsigned>(group));
  out.append(buffer);
}

// Group 0 is the top 16 bits of high (shift 48), group 3 its lowest, and group 4 the top of low.
std::uint32_t Group(const ipv6_t& a, int i) noexcept {
  const std::uint64_t half = i < 4 ? a.high : a.low;
  return static_cast<std::uint32_t>((half >> (16 * (3 - (i & 3)))) & 0xFFFF);
}

}  // namespace

bool ParseDecimal(std::string_view text, std::size_t* pos, std::uint64_t max,
                  std::uint64_t* value) noexcept {
  if (*pos >= text.size() || !IsDigit(text[*pos])) return false;
  return ParseRun(text, pos, 10, max, value);
}

bool ParseIpv4(std::string_view text, std::size_t* pos, std::uint32_t* address) noexcept {
  std::size_t at = *pos;
  std::uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    std::uint64_t v = 0;
    if (!ParseIpv4Part(text, &at, &v)) return false;
    result = result * 256 + static_cast<std::uint32_t>(v);
  }
  *pos = at;
  *address = result;
  return true;
}

bool ParseIpv6(std::string_view text, std::size_t* pos, ipv6_t* address) noexcept {
  // The address is the longest run of the characters it may consist of.
  std::size_t end = *pos;
  int colons = 0;
  bool dotted = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == ':') {
      ++colons;
    } else if (c == '.') {
      dotted = true;
    } else if (DigitValue(c) < 0) {
      break;
    }
  }
  // Eight groups need seven colons, and a dotted tail replaces the last two groups and so one
  // colon. The shortest form, "::", has two.
  if (colons > 7 || (colons == 7 && dotted) || colons < 2) return false;
  const std::string_view body = text.substr(*pos, end - *pos);

  // Groups before and after the "::", a dotted tail counting two.
  std::uint32_t head[8], tail[8];
  int head_count = 0, tail_count = 0;
  bool elided = false;
  std::size_t at = 0;
  if (body.substr(0, 2) == "::") {
    elided = true;
    at = 2;
  }
  while (at < body.size()) {
    std::uint32_t* groups = elided ? tail : head;
    int& count = elided ? tail_count : head_count;
    // Keeps the writes below inside the eight-element arrays; a dotted tail needs room for two and
    // checks again.
    if (head_count + tail_count >= 8) return false;
    // A dotted IPv4 address ends the text, in the place of two groups.
    const std::size_t next_colon = body.find(':', at);
    const std::size_t next_dot = body.find('.', at);
    // A dot before the next colon means that the piece starting here is dotted, not a hexadecimal
    // group.
    if (next_dot != std::string_view::npos &&
        (next_colon == std::string_view::npos || next_dot < next_colon)) {
      std::uint32_t v4 = 0;
      std::size_t p = at;
      if (!ParseIpv4(body, &p, &v4) || p != body.size()) return false;
      if (head_count + tail_count + 2 > 8) return false;
      groups[count++] = v4 >> 16;
      groups[count++] = v4 & 0xFFFF;
      at = p;
      break;
    }
    std::uint64_t group = 0;
    if (!ParseRun(body, &at, 16, 0xFFFF, &group)) return false;
    groups[count++] = static_cast<std::uint32_t>(group);
    if (at == body.size()) break;
    if (body[at] != ':') return false;
    ++at;
    if (at < body.size() && body[at] == ':') {
      if (elided) return false;  // a second "::"
      elided = true;
      ++at;
    } else if (at == body.size()) {
      return false;  // a lone ":" at the end
    }
  }
  const int groups = head_count + tail_count;
  // "::" must stand for at least one group; without it all eight must be written out.
  if (elided ? groups > 7 : groups != 8) return false;
  std::uint32_t all[8] = {};
  for (int i = 0; i < head_count; ++i) all[i] = head[i];
  // The tail is aligned to the end and the gap stays zero: "fe80::1:2" puts fe80 in all[0], 1 in
  // all[6] and 2 in all[7].
  for (int i = 0; i < tail_count; ++i) all[8 - tail_count + i] = tail[i];
  ipv6_t value;
  for (int i = 0; i < 4; ++i) value.high = (value.high << 16) | all[i];
  for (int i = 4; i < 8; ++i) value.low = (value.low << 16) | all[i];
  *address = value;
  *pos = end;
  return true;
}

bool ParseIpv6Endpoint(std::string_view text, ipv6_endpoint_t* endpoint) noexcept {
  std::size_t at = 0;
  const bool bracket = !text.empty() && text[0] == '[';
  if (bracket) ++at;
  ipv6_endpoint_t result;
  if (!ParseIpv6(text, &at, &result.address)) return false;
  if (at < text.size() && text[at] == '%') {
    ++at;
    std::uint64_t scope = 0;
    if (!ParseDecimal(text, &at, 0xFFFFFFFFu, &scope)) return false;
    result.scope_id = static_cast<std::uint32_t>(scope);
  }
  // A port is read only after "]", since without brackets ":80" would be taken as one more group
  // of the address.
  if (bracket) {
    if (at >= text.size() || text[at] != ']') return false;
    ++at;
    if (at < text.size() && text[at] == ':') {
      ++at;
      std::uint64_t port = 0;
      if (!ParseDecimal(text, &at, 0xFFFF, &port)) return false;
      result.port = static_cast<std::uint16_t>(port);
    }
  }
  if (at != text.size()) return false;
  *endpoint = result;
  return true;
}

bool ParseIpv4Endpoint(std::string_view text, ipv4_endpoint_t* endpoint) noexcept {
  std::size_t at = 0;
  ipv4_endpoint_t result;
  if (!ParseIpv4(text, &at, &result.address.address)) return false;
  if (at < text.size() && text[at] == ':') {
    ++at;
    std::uint64_t port = 0;
    if (!ParseDecimal(text, &at, 0xFFFF, &port)) return false;
    result.port = static_cast<std::uint16_t>(port);
  }
  if (at != text.size()) return false;
  *endpoint = result;
  return true;
}

bool LooksLikeIpv6(std::string_view text) noexcept {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && colon < 6;
}

void AppendIpv4(std::uint32_t address, string_t& out) {
  char buffer[20];
  std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  out.append(buffer);
}

void AppendIpv6(const ipv6_t& address, std::uint32_t scope_id, std::uint16_t port, string_t& out) {
  if (port) AppendText(out, "[");
  if (address.low == 0 && address.high == 0) {
    AppendText(out, "::");
  } else {
    std::uint32_t g[8];
    for (int i = 0; i < 8; ++i) g[i] = Group(address, i);
    const bool upper64_zero = address.high == 0;
    const bool dotted =
        (upper64_zero && g[4] == 0 && g[5] == 0 && (address.low & 0xFFFFFFFFu) >= 0x10000) ||
        (upper64_zero && g[4] == 0 && g[5] == 0xFFFF) ||
        (upper64_zero && g[4] == 0xFFFF && g[5] == 0) || g[5] == 0x5EFE;
    const int count = dotted ? 6 : 8;
    // The first run of two or more zero groups, wherever it lies.
    int run_start = -1, run_end = -1;
    // The first run wins even when a later one is longer: 1:0:0:2:0:0:0:3 becomes "1::2:0:0:0:3".
    // A single zero group is written as "0".
    for (int i = 0; i < count && run_start < 0; ++i) {
      if (g[i] != 0) continue;
      int j = i;
      while (j < count && g[j] == 0) ++j;
      if (j - i >= 2) {
        run_start = i;
        run_end = j;
      }
      i = j;
    }
    bool after_elision = false;
    for (int i = 0; i < count; ++i) {
      if (i == run_start) {
        AppendText(out, "::");
        // The loop's increment then lands on run_end, the first group after the run.
        i = run_end - 1;
        after_elision = true;
        continue;
      }
      if (i > 0 && !after_elision) AppendText(out, ":");
      after_elision = false;
      AppendHex16(g[i], out);
    }
    if (dotted) {
      if (!after_elision) AppendText(out, ":");
      AppendIpv4(static_cast<std::uint32_t>(address.low & 0xFFFFFFFFu), out);
    }
  }
  char buffer[24];
  if (scope_id) {
    std::snprintf(buffer, sizeof(buffer), "%%%u", static_cast<unsigned>(scope_id));
    out.append(buffer);
  }
  // Closes the bracket opened at the top under the same condition, so the scope lies inside:
  // "[fe80::1%3]:80".
  if (port) {
    std::snprintf(buffer, sizeof(buffer), "]:%u", static_cast<unsigned>(port));
    out.append(buffer);
  }
}

}  // namespace zun::serialization
