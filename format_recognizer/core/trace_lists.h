// Lists in trace lines: "[ " the elements joined by ", " " ]", each number in
// the line's current base.
#pragma once

#include <cstdint>
#include <span>

#include "zun/rtl/trace_formatter.h"

namespace zun::format_recognizer {

// One verdict as a recognition collects it.
struct VerdictRecord {
  std::uint32_t formatId;
  std::uint32_t confidence;
  std::uint32_t chainIndex;  // 0 at the head of the agent's chain
};

template <class T, class Write>
struct TraceList {
  std::span<const T> items;
  Write write;
};

template <class T, class Write>
TraceFormatter& operator<<(TraceFormatter& out, const TraceList<T, Write>& list) noexcept {
  out << "[ ";
  bool first = true;
  for (const T& item : list.items) {
    if (!first) out << ", ";
    first = false;
    list.write(out, item);
  }
  return out << " ]";
}
template <class T, class Write>
TraceFormatter& operator<<(TraceFormatter&& out, const TraceList<T, Write>& list) noexcept {
  return out << list;
}

inline auto IdList(std::span<const std::uint32_t> ids) noexcept {
  auto write = [](TraceFormatter& out, std::uint32_t id) { out << id; };
  return TraceList<std::uint32_t, decltype(write)>{ids, write};
}

inline auto VerdictList(std::span<const VerdictRecord> records) noexcept {
  auto write = [](TraceFormatter& out, const VerdictRecord& r) {
    out << r.formatId << "/" << r.confidence << "/" << r.chainIndex;
  };
  return TraceList<VerdictRecord, decltype(write)>{records, write};
}

// The first 128 bytes as two lowercase hexadecimal digits each.
struct HexHead {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};
inline TraceFormatter& operator<<(TraceFormatter& out, HexHead head) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  char text[256];
  std::size_t n = 0;
  for (const std::uint8_t* p = head.begin; p != head.end && n < sizeof text; ++p) {
    text[n++] = kDigits[*p >> 4];
    text[n++] = kDigits[*p & 15];
  }
  return out << std::string_view(text, n);
}

}  // namespace zun::format_recognizer
