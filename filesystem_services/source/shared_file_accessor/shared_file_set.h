// The file set of one shared file: the main file, its lock file (".new")
// and its backup (".bak"), all beside it. Readers always get a whole file;
// a writer holds the lock file open exclusively, keeps the previous content
// in the backup and checks the version in the header. The header and a
// writer's steps are in docs/formats/shared_files.md.
//
// A writer that dies leaves its lock file behind; once it is older than the
// lock timeout the next read or write repairs the set: a main file that is
// missing or has no whole header (the writer died while rewriting it) is
// replaced by the backup in one rename; a whole main file stays, with the
// backup beside it. Without a backup, a main file shorter than a header is
// a first version that never became whole: it is removed, and the set has
// no file again. A first version whose write fails is removed by that write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services {

inline constexpr std::uint16_t kSharedFileMark = 0x0100;
inline constexpr std::uint16_t kSharedFileHeaderSize = 8;

// Where a write stands, for tests that stop a writer between its steps.
enum class WriteStep { kLocked, kBackupWritten, kMainTruncated, kMainWritten };
using WriteStepHook = void (*)(WriteStep);
void SetWriteStepHookForTesting(WriteStepHook hook) noexcept;

class SharedFileSet {
 public:
  SharedFileSet(std::u16string path, std::uint32_t lock_timeout_ms, ITracer* tracer);

  const std::u16string& path() const noexcept { return main_; }

  // The data after the header and the version. 0x80010103 when there is no
  // main file (and no stale writer's backup to restore); 0x80000046 for a
  // file shorter than the header, 0x8000004b for a foreign header.
  result_t Read(std::vector<std::uint8_t>& data, std::uint32_t& version);

  // Replaces the data when the stored version is `expected_version` (any
  // version when there is no main file; the new file then has version 1).
  // 0x8000005b for another version, 0x8000004f while another writer holds
  // the set or its lock is younger than the timeout, or while a reader holds
  // the main file or the backup for a moment.
  result_t Write(std::span<const std::uint8_t> data, std::uint32_t expected_version);

 private:
  result_t Recover(bool delete_lock);
  // Deletes the lock (0) or leaves it to the caller (1).
  result_t FinishRecovery(bool delete_lock);
  result_t ReadWhole(const std::u16string& path, FileHandle& file,
                     std::vector<std::uint8_t>& bytes);
  void Trace(int line, const char* text, const std::u16string* path, result_t r);

  std::u16string main_;
  std::u16string lock_;
  std::u16string backup_;
  std::uint32_t lock_timeout_ms_;
  ITracer* tracer_;
};

}  // namespace zun::filesystem_services
