// The record fields that the runtime's TraceRecord keeps in its reserved
// slots: the context text (reserved1/reserved2 as a begin/end pair), the
// thread id's high half (reserved3[0]) and the context number
// (reserved3[1] low, reserved3[2] high). The tracer leaves them zero.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/trace.h"

namespace zun::services::trace {

inline std::string_view MessageOf(const TraceRecord& r) noexcept {
  return r.message_begin ? std::string_view(r.message_begin, r.message_end - r.message_begin)
                         : std::string_view();
}
inline std::string_view PrefixOf(const TraceRecord& r) noexcept {
  return r.prefix_begin ? std::string_view(r.prefix_begin, r.prefix_end - r.prefix_begin)
                        : std::string_view();
}
inline std::string_view ContextTextOf(const TraceRecord& r) noexcept {
  const char* begin = static_cast<const char*>(r.reserved1);
  const char* end = static_cast<const char*>(r.reserved2);
  return begin && end > begin ? std::string_view(begin, end - begin) : std::string_view();
}
inline std::uint64_t ThreadIdOf(const TraceRecord& r) noexcept {
  return (std::uint64_t{r.reserved3[0]} << 32) | r.thread_id;
}
inline std::uint64_t ContextNumberOf(const TraceRecord& r) noexcept {
  return (std::uint64_t{r.reserved3[2]} << 32) | r.reserved3[1];
}
inline std::uint64_t TimeOf(const TraceRecord& r) noexcept {
  return (std::uint64_t{r.time_high} << 32) | r.time_low;
}
inline void SetTime(TraceRecord& r, std::uint64_t time) noexcept {
  r.time_low = static_cast<std::uint32_t>(time);
  r.time_high = static_cast<std::uint32_t>(time >> 32);
}

// Level names by the level cut to a multiple of 100.
std::string_view LevelName(std::uint32_t level) noexcept;

}  // namespace zun::services::trace
