/*
 * Tries the hexadecimal reading first and falls back to the plain one, then undoes the pair swap
 * and trims. Both readers clear the output at their start, so nothing of a failed hexadecimal
 * attempt reaches the plain reading.
 */
#include "system_info/hardware_info/serial_number.h"

#include <utility>

namespace zun::system_info {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7E; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the text is not the hexadecimal form.
bool ReadHexadecimal(std::string_view text, std::string& out) {
  out.clear();
  unsigned pending = 0;
  int digits = 0;
  for (const char raw : text) {
    const char c = ToLower(raw);
    // White space goes out at once and does not reset a pending digit: "4 1" gives a space and
    // then 'A'.
    if (IsSpace(c)) {
      out.push_back(c);
      continue;
    }
    const int value = HexValue(c);
    if (value < 0) return false;
    // Holds two digits at most, so the value stays within a byte: '4' and '1' give 4 * 16 + 1 =
    // 65, 'A'.
    pending = pending * 16 + static_cast<unsigned>(value);
    if (++digits < 2) continue;
    const char byte = static_cast<char>(pending);
    if (pending != 0 && !IsPrintable(byte)) return false;
    out.push_back(byte);
    pending = 0;
    digits = 0;
  }
  return true;  // a single digit left over is dropped
}

void ReadPlain(std::string_view text, std::string& out) {
  out.clear();
  for (const char c : text) {
    if (!IsPrintable(c)) {
      out.clear();
      return;
    }
    out.push_back(c);
  }
}

}  // namespace

void NormalizeSerialNumber(std::string_view text, std::string& out) {
  if (!ReadHexadecimal(text, out)) ReadPlain(text, out);
  if (out.size() < 2) {
    out.clear();
    return;
  }
  // The last character of an odd length stays in place: "ABC" becomes "BAC". Trimming comes after
  // the swap because padding takes part in the pairs.
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  std::size_t begin = 0;
  std::size_t end = out.size();
  while (begin < end && IsSpace(out[begin])) ++begin;
  while (end > begin && IsSpace(out[end - 1])) --end;
  out = out.substr(begin, end - begin);
}

}  // namespace zun::system_info
