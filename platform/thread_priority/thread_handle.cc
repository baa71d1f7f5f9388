#include "platform/thread_priority/thread_handle.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

struct ThreadRecord {
  std::uint32_t access;
  std::uint32_t thread_id;
  std::uint64_t start_time;
};

namespace {

// Field 22 of /proc/self/task/<tid>/stat; none when the thread is not ours.
std::optional<std::uint64_t> StartTimeOf(std::uint32_t thread_id) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", thread_id);
  std::FILE* file = std::fopen(path, "re");
  if (!file) return std::nullopt;
  char line[1024];
  const std::size_t n = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[n] = '\0';
  // The command name in parentheses may hold blanks and parentheses itself:
  // the fields after it start behind the last ')'.
  const char* p = std::strrchr(line, ')');
  if (!p) return std::nullopt;
  ++p;
  // Fields 3 to 21 come first.
  for (int field = 3; field <= 22; ++field) {
    while (*p == ' ') ++p;
    if (field == 22) {
      unsigned long long value = 0;
      if (std::sscanf(p, "%llu", &value) != 1) return std::nullopt;
      return value;
    }
    while (*p && *p != ' ') ++p;
    if (!*p) return std::nullopt;
  }
  return std::nullopt;
}

ThreadHandle MakeHandle(std::uint32_t access, std::uint32_t thread_id, std::uint64_t start) {
  auto* record = new (std::nothrow) ThreadRecord{access, thread_id, start};
  if (!record) SetLastError(kErrorNotEnoughMemory);
  return record;
}

}  // namespace

ThreadHandle OpenThread(std::uint32_t access, bool, std::uint32_t thread_id) noexcept {
  const std::optional<std::uint64_t> start = thread_id ? StartTimeOf(thread_id) : std::nullopt;
  if (!start) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  return MakeHandle(access, thread_id, *start);
}

ThreadHandle OpenThreadAsOf(std::uint32_t access, std::uint32_t thread_id,
                            std::uint64_t start_time) noexcept {
  return MakeHandle(access, thread_id, start_time);
}

bool CloseThreadHandle(ThreadHandle handle) noexcept {
  if (!handle) return FailWith(kErrorInvalidHandle);
  delete handle;
  return true;
}

bool ResolveThread(ThreadHandle handle, std::uint32_t access, std::uint32_t* thread_id) noexcept {
  if (!handle) return FailWith(kErrorInvalidHandle);
  if ((handle->access & access) != access) return FailWith(kErrorAccessDenied);
  const std::optional<std::uint64_t> start = StartTimeOf(handle->thread_id);
  if (!start || *start != handle->start_time) return FailWith(kErrorInvalidParameter);
  *thread_id = handle->thread_id;
  return true;
}

}  // namespace zun::platform
