// The file set of one shared file: the main file, its lock file (".new"),
// its backup (".bak") and a writer's next version (".tmp"), all beside it.
// Readers always get a whole file; a writer holds the lock file open
// exclusively, keeps the previous content in the backup, checks the version
// in the header, writes the new version whole to the ".tmp" file and renames
// that over the main file, so the main file is always one whole version. The
// rename gives the main file a new inode: readers that hold the old one read
// it to its end, and the monitor watches the directory, not the file. The
// header and a writer's steps are in docs/formats/shared_files.md.
//
// A writer that dies leaves its lock file behind; once it is older than the
// lock timeout the next read or write repairs the set: the dead writer's
// ".tmp" file is removed, and a whole main file stays, with the backup beside
// it. A main file that is missing or has no whole header (not one this code
// leaves; a writer that rewrote it in place died, or it was damaged) is
// replaced by the backup in one rename. Without a backup, a main file shorter
// than a header is a first version that never became whole: it is removed,
// and the set has no file again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services {

inline constexpr std::uint16_t kSharedFileMark = 0x0100;
inline constexpr std::uint16_t kSharedFileHeaderSize = 8;
// A writer's new version until it takes the main file's place.
inline constexpr std::u16string_view kNextVersionSuffix = u".tmp";

// Where a write stands, for tests that stop a writer between its steps.
// kNextVersionWritten: the new version is on disk beside the main file and
// not yet in its place.
enum class WriteStep { kLocked, kBackupWritten, kNextVersionWritten, kMainWritten };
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
  // Writes `content` to a fresh ".tmp" file and flushes it; on failure the
  // file is removed.
  result_t WriteNextVersion(const std::vector<std::uint8_t>& content);
  result_t ReadWhole(const std::u16string& path, FileHandle& file,
                     std::vector<std::uint8_t>& bytes);
  void Trace(int line, const char* text, const std::u16string* path, result_t r);

  std::u16string main_;
  std::u16string lock_;
  std::u16string backup_;
  std::u16string next_;
  std::uint32_t lock_timeout_ms_;
  ITracer* tracer_;
};

}  // namespace zun::filesystem_services
