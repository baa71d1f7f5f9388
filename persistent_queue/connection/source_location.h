// The persistent queue's trace tag and the source location its lines carry:
// "persistent_q\t[file.cc:42] ".
#pragma once

#include <string>
#include <string_view>

namespace zun::persistent_queue {

inline constexpr const char* kTraceTag = "persistent_q\t";

// "[" + the file's name without its directory + ":" + line + "] ".
inline std::string SourceLocation(std::string_view file, int line) {
  const std::size_t slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return "[" + std::string(file) + ":" + std::to_string(line) + "] ";
}

}  // namespace zun::persistent_queue

#define ZUN_SOURCE_LOCATION ::zun::persistent_queue::SourceLocation(__FILE__, __LINE__).c_str()
