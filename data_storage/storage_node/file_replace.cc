/*
 * Saves a document by writing it to a temporary file next to the target and renaming that over the
 * target only once the data is written, flushed and closed. Until the rename the target is never
 * opened, so an earlier failure costs only the temporary file. A process-wide hook is consulted at
 * each step so that tests can force a failure there. Reading back goes through a framework stream
 * and the shared read-to-end helper.
 */
#include "data_storage/storage_node/file_replace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "data_storage/storage_node/stream_text.h"
#include "platform/errors/last_error.h"
#include "platform/file/file_replace.h"
#include "platform/fs/file_operations.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/win32_result.h"

namespace zun::data_storage {
namespace {

namespace ff = file_flags;

// Stored with release and loaded with acquire, so a thread that sees the hook also sees what was
// written before it was set.
std::atomic<testing::ReplaceFault> g_fault{nullptr};
std::atomic<std::uint32_t> g_sequence{0};

result_t Fault(testing::ReplaceStep step) noexcept {
  const testing::ReplaceFault fault = g_fault.load(std::memory_order_acquire);
  return fault ? fault(step) : results::kOk;
}

// "<path>.<pid>-<n>.tmp": unique among the writers of this process and of
// others, so two savers never write into one temporary file.
wstring_t TemporaryPath(std::u16string_view path) {
  wstring_t name(path);
  const std::uint32_t pid = platform::GetCurrentProcessId();
  // Relaxed order is enough: only the distinctness of the numbers matters, not their order
  // relative to other memory.
  const std::uint32_t n = g_sequence.fetch_add(1, std::memory_order_relaxed);
  // The longest suffix has two ten-digit numbers: 1 + 10 + 1 + 10 + 4 = 26 characters and a NUL,
  // which fits in 32.
  char suffix[32];
  const int length = std::snprintf(suffix, sizeof suffix, ".%u-%u.tmp", pid, n);
  for (int i = 0; i < length; ++i) name.push_back(static_cast<char16_t>(suffix[i]));
  return name;
}

result_t WriteAll(FileHandle& file, std::string_view data) noexcept {
  while (!data.empty()) {
    // The count given to Write has 32 bits, so data larger than 0x10000000 bytes goes out in
    // several pieces.
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), 0x10000000u));
    std::uint32_t done = 0;
    if (result_t r = file.Write(count, data.data(), &done); Failed(r)) return r;
    if (done != count) return results::kOutOfMemory;
    data.remove_prefix(count);
  }
  return results::kOk;
}

void RemoveFile(const std::string& platform_path) noexcept {
  // Deleting may overwrite the thread's last error, so the value from before the call is put back.
  const std::uint32_t kept = platform::GetLastError();
  (void)platform::DeleteFile(platform_path.c_str());
  platform::SetLastError(kept);
}

}  // namespace

void testing::SetReplaceFault(ReplaceFault fault) noexcept {
  g_fault.store(fault, std::memory_order_release);
}

result_t ReplaceFileContent(std::u16string_view path, std::string_view data) noexcept {
  if (path.empty()) return results::kInvalidArgument;
  try {
    const wstring_t temporary = TemporaryPath(path);
    std::string from, to;
    // Both paths are converted before anything is created, so a bad path returns with nothing to
    // clean up.
    if (result_t r = ToPlatformPath(temporary.view(), from); Failed(r)) return r;
    if (result_t r = ToPlatformPath(path, to); Failed(r)) return r;

    FileHandle file;
    result_t r = Fault(testing::ReplaceStep::kCreate);
    if (Succeeded(r)) r = file.Create(temporary.view(), ff::WriteAccess, ff::CreateNew, ff::Normal);
    // Returns without RemoveFile: no file was created by this call, and one already under that
    // name belongs to someone else.
    if (Failed(r)) return r;
    const result_t write_fault = Fault(testing::ReplaceStep::kWrite);
    r = WriteAll(file, Failed(write_fault) ? data.substr(0, data.size() / 2) : data);
    if (Succeeded(r)) r = write_fault;
    if (Succeeded(r)) r = Fault(testing::ReplaceStep::kFlush);
    if (Succeeded(r)) r = file.Flush();
    // The file is closed even after a failure, and before the rename or removal. A close error
    // counts only if nothing failed earlier, so the first cause is the one reported.
    if (result_t closed = file.Close(); Succeeded(r) && Failed(closed)) r = closed;
    if (Succeeded(r)) r = Fault(testing::ReplaceStep::kRename);
    if (Succeeded(r) && !platform::ReplaceFileByRename(from.c_str(), to.c_str()))
      r = FailureFromLastError();
    if (Failed(r)) RemoveFile(from);
    return r;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t ReadFileContent(std::u16string_view path, string_t& out) noexcept {
  InterfacePtr<IIO> io;
  if (result_t r = CreateIOFromFile(path, ff::ReadAccess | ff::ShareRead, ff::OpenExisting,
                                    ff::Normal, io.Out());
      Failed(r))
    return r;
  // Cleared only after the open succeeds, so a missing file leaves the caller's text as it was.
  out.clear();
  return ReadStreamToEnd(io.get(), out);
}

}  // namespace zun::data_storage
