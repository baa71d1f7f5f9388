#include "filesystem_services/source/shared_file_accessor/shared_file_set.h"

#include <algorithm>
#include <atomic>

#include "platform/errors/last_error.h"
#include "platform/file/file_replace.h"
#include "platform/time/file_time.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/module_data.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/result_text.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"
#include "zun/system/detail/delete_file.h"
#include "zun/rtl/fs/fs_helpers.h"

namespace zun::filesystem_services {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::atomic<WriteStepHook> g_hook{nullptr};

void Step(WriteStep step) {
  if (WriteStepHook hook = g_hook.load(std::memory_order_relaxed)) hook(step);
}

constexpr std::uint32_t kReadShared = file_flags::ReadAccess | file_flags::ShareRead;
constexpr std::uint32_t kExclusive = file_flags::ReadAccess | file_flags::WriteAccess;
// No sharing: readers meanwhile fall back to the backup, and a reader that
// holds the file makes the write find the set busy.
constexpr std::uint32_t kReadExclusive = file_flags::ReadAccess;

bool Exists(const std::u16string& path) { return system::FileExists(path) == results::kOk; }

result_t Openable(const std::u16string& path) {
  FileHandle file;
  return file.Create(path, kReadShared, file_flags::OpenExisting, file_flags::Normal);
}

result_t Delete(const std::u16string& path) { return system::DeleteFile(path.c_str()); }

result_t Replace(const std::u16string& from, const std::u16string& to) {
  std::string a, b;
  if (result_t r = ToPlatformPath(from, a); Failed(r)) return r;
  if (result_t r = ToPlatformPath(to, b); Failed(r)) return r;
  if (!platform::ReplaceFileByRename(a.c_str(), b.c_str()))
    return ResultFromWin32Error(platform::GetLastError());
  return results::kOk;
}

result_t LastWrite(const std::u16string& path, std::uint64_t& time) {
  platform::FileTimes times;
  if (result_t r = system::GetFileTimes(path, &times); Failed(r)) return r;
  time = times.last_write;
  return results::kOk;
}

void PutBe16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The header of `bytes`: 0 and the version; kInvalidArgument if short, kUnspecified if foreign.
result_t ParseHeader(const Bytes& bytes, std::uint32_t& version) {
  if (bytes.size() < kSharedFileHeaderSize) return results::kInvalidArgument;
  const std::uint16_t mark = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  const std::uint16_t length = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
  if (mark != kSharedFileMark || length != kSharedFileHeaderSize) return results::kUnspecified;
  version = static_cast<std::uint32_t>(bytes[4]) << 24 | static_cast<std::uint32_t>(bytes[5]) << 16 |
            static_cast<std::uint32_t>(bytes[6]) << 8 | bytes[7];
  return results::kOk;
}

result_t WriteAll(FileHandle& file, const Bytes& bytes) {
  std::uint32_t done = 0;
  if (result_t r = file.Write(static_cast<std::uint32_t>(bytes.size()), bytes.data(), &done);
      Failed(r))
    return r;
  return done == bytes.size() ? results::kOk : results::kUnspecified;
}

}  // namespace

void SetWriteStepHookForTesting(WriteStepHook hook) noexcept { g_hook.store(hook); }

SharedFileSet::SharedFileSet(std::u16string path, std::uint32_t lock_timeout_ms, ITracer* tracer)
    : main_(std::move(path)),
      lock_(main_ + std::u16string(kNewCopySuffix)),
      backup_(main_ + std::u16string(kBackupCopySuffix)),
      next_(main_ + std::u16string(kNextVersionSuffix)),
      lock_timeout_ms_(lock_timeout_ms),
      tracer_(tracer) {}

void SharedFileSet::Trace(int line, const char* text, const std::u16string* path, result_t r) {
  ZUN_TRACE_ERROR(tracer_) << "sfa\t[accessor:" << line << "] " << text
                           << (path ? u" [" : u"") << (path ? std::u16string_view(*path) : u"")
                           << (path ? u"]" : u"") << (r != results::kOk ? "; error: " : "")
                           << (r != results::kOk ? GetResultCodeText(r) : u"");
}

result_t SharedFileSet::Recover(bool delete_lock) {
  if (Failed(Openable(lock_))) return results::kLocked;
  // The age first: a lock younger than the timeout may be a writer's that
  // is just being taken.
  std::uint64_t lock_time = 0;
  if (result_t r = LastWrite(lock_, lock_time); Failed(r)) {
    // Its writer has just finished: the set is busy, not broken.
    if (r == results::kFileNotFound) return results::kLocked;
    Trace(__LINE__, "Couldn't get times from file", &lock_, r);
    return r;
  }
  const std::uint64_t now = platform::GetSystemTimeAsFileTime();
  const std::uint64_t age_ms = now > lock_time ? (now - lock_time) / 10000 : 0;
  if (age_ms < lock_timeout_ms_) return results::kLocked;
  // A writer puts each version in place by renaming a whole file over the
  // main file, so a dead writer leaves the main file as it was or whole in
  // its new version: it stays, with the backup beside it. A main file that
  // is missing or has no whole header was not made that way (a writer that
  // rewrote it in place died, or it was damaged): its backup takes its place.
  bool restore = true;
  // Missing, or shorter than a header: what a writer of the file's first
  // version that wrote it in place left when it died before it was whole.
  bool unfinished = true;
  Bytes bytes;  // the main file's
  if (Exists(main_)) {
    FileHandle file;
    if (result_t r = file.Create(main_, kReadShared, file_flags::OpenExisting, file_flags::Normal);
        Failed(r)) {
      Trace(__LINE__, "Lock file is accesible, but original is not", &main_, r);
      return results::kUnspecified;
    }
    std::uint32_t version = 0;
    const result_t read = ReadWhole(main_, file, bytes);
    const result_t header = Failed(read) ? read : ParseHeader(bytes, version);
    restore = Failed(header);
    unfinished = Succeeded(read) && header == results::kInvalidArgument;
  }
  if (restore && Exists(backup_)) {
    // One rename: the main file is never missing on the way.
    if (result_t r = Replace(backup_, main_); Failed(r)) {
      Trace(__LINE__, "Couldn't rename bak file to original", &backup_, r);
      return r;
    }
  } else if (restore && unfinished) {
    // Every write but a file's first leaves a backup, so there is nothing
    // to restore: the set goes back to having no file, which the next
    // write makes anew. Left as it is, no read or write could pass it.
    if (Exists(main_)) {
      if (result_t r = Delete(main_); Failed(r)) {
        Trace(__LINE__, "Couldn't delete file", &main_, r);
        return r;
      }
    }
  } else if (restore) {
    Trace(__LINE__, "Lock file is accessible, but bak file does not exist", &backup_,
          results::kOk);
    return results::kUnspecified;
  } else if (Exists(backup_)) {
    // A writer that died while copying the main file to the backup left a
    // part of it there, which a reader falling back on the backup would
    // take for a version: it goes. A whole backup is never a part of the
    // main file (its version differs, or it is all of it).
    FileHandle file;
    Bytes backup;
    if (Succeeded(file.Create(backup_, kReadShared, file_flags::OpenExisting, file_flags::Normal)) &&
        Succeeded(ReadWhole(backup_, file, backup)) && backup.size() < bytes.size() &&
        std::equal(backup.begin(), backup.end(), bytes.begin())) {
      file.Close();
      if (result_t r = Delete(backup_); Failed(r)) {
        Trace(__LINE__, "Couldn't delete bak file", &backup_, r);
        return r;
      }
    }
  }
  // The dead writer's new version that never took the main file's place.
  if (Exists(next_)) {
    if (result_t r = Delete(next_); Failed(r)) {
      Trace(__LINE__, "Couldn't delete file", &next_, r);
      return r;
    }
  }
  return FinishRecovery(delete_lock);
}

result_t SharedFileSet::FinishRecovery(bool delete_lock) {
  if (!delete_lock) return results::kFalse;
  if (result_t r = Delete(lock_); Failed(r)) {
    Trace(__LINE__, "Couldn't delete lock file", &lock_, r);
    return r;
  }
  return results::kOk;
}

result_t SharedFileSet::ReadWhole(const std::u16string& path, FileHandle& file, Bytes& bytes) {
  std::uint64_t size = 0;
  if (Failed(file.GetSize(&size))) size = 0;
  if (size >= 0x100000000ull) {
    Trace(__LINE__, "Data size read from file doesn't match expected size", nullptr, results::kOk);
    return results::kUnspecified;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::uint32_t done = 0;
  if (result_t r = file.Read(static_cast<std::uint32_t>(size), bytes.data(), &done); Failed(r)) {
    Trace(__LINE__, "Couldn't read data from file", &path, r);
    return r;
  }
  if (done != size) {
    Trace(__LINE__, "Data size read from file doesn't match expected size", nullptr, results::kOk);
    return results::kUnspecified;
  }
  return results::kOk;
}

result_t SharedFileSet::Read(Bytes& data, std::uint32_t& version) {
  // A dead writer of a first version leaves a lock and no main file; the
  // read repairs that too.
  if (!Exists(main_) && !Exists(lock_)) return results::kPathNotFound;
  if (result_t r = Recover(true); Failed(r) && r != results::kLocked) return r;
  if (!Exists(main_)) return results::kPathNotFound;  // a live writer's backup is no file yet
  FileHandle file;
  if (result_t r = file.Create(main_, kReadShared, file_flags::OpenExisting, file_flags::Normal);
      Failed(r)) {
    Trace(__LINE__, "Couldn't open original file; switching to bak", &main_, r);
    if (result_t b = file.Create(backup_, kReadShared, file_flags::OpenExisting, file_flags::Normal);
        Failed(b)) {
      Trace(__LINE__, "Couldn't open bak file", &backup_, b);
      return b;
    }
  }
  Bytes bytes;
  if (result_t r = ReadWhole(main_, file, bytes); Failed(r)) return r;
  if (result_t r = ParseHeader(bytes, version); Failed(r)) {
    if (r == results::kInvalidArgument) Trace(__LINE__, "Couldn't load file header", nullptr, r);
    return r;
  }
  data.assign(bytes.begin() + kSharedFileHeaderSize, bytes.end());
  return results::kOk;
}

result_t SharedFileSet::Write(std::span<const std::uint8_t> data, std::uint32_t expected_version) {
  // The lock file: taken fresh, or a stale writer's taken over after repair.
  FileHandle lock;
  bool have_lock = false;
  struct LockRelease {
    SharedFileSet& set;
    FileHandle& lock;
    bool& have;
    ~LockRelease() {
      if (!have) return;
      // Deleted while still held: no other process ever opens it between.
      if (result_t r = Delete(set.lock_); Failed(r))
        set.Trace(__LINE__, "Couldn't delete lock file", &set.lock_, r);
      lock.Close();
    }
  } release{*this, lock, have_lock};

  bool open_existing = false;
  if (Exists(lock_)) {
    const result_t r = Recover(false);
    if (Failed(r)) return r;
    open_existing = r == results::kFalse;
  }
  if (result_t r = lock.Create(lock_, kExclusive,
                               open_existing ? file_flags::OpenExisting : file_flags::CreateNew,
                               file_flags::Normal);
      Failed(r)) {
    Trace(__LINE__, "Couldn't create lock file", &lock_, r);
    // Another writer took it first (and may have let it go again since), or
    // a reader's repair removed it.
    return r == results::kSharingViolation || r == results::kFileNotFound ||
                   r == results::kAlreadyExists || Exists(lock_)
               ? results::kLocked
               : r;
  }
  have_lock = true;

  // The main file is only read here; a new version never exists under its
  // name until it is whole.
  const bool main_missing = !Exists(main_);
  FileHandle file;
  Bytes old;
  if (!main_missing) {
    if (result_t r = file.Create(main_, kReadExclusive, file_flags::OpenExisting, file_flags::Normal);
        Failed(r)) {
      Trace(__LINE__, "Couldn't open original file", &main_, r);
      // A reader holds it for a moment: the set is busy, as with a writer.
      return r == results::kSharingViolation ? results::kLocked : r;
    }
    if (result_t r = ReadWhole(main_, file, old); Failed(r)) return r;
    std::uint32_t version = 0;
    if (result_t r = ParseHeader(old, version); Failed(r)) {
      if (r == results::kInvalidArgument) Trace(__LINE__, "Couldn't load file header", nullptr, r);
      return r;
    }
    if (version != expected_version) {
      Trace(__LINE__, "File version check failed. Another write operation has been performed",
            nullptr, results::kInvalidVersion);
      return results::kInvalidVersion;
    }
  }
  Step(WriteStep::kLocked);
  if (!main_missing) {
    FileHandle backup;
    if (result_t r = backup.Create(backup_, kExclusive, file_flags::CreateAlways, file_flags::Normal);
        Failed(r)) {
      Trace(__LINE__, "Couldn't create/open bak file", &backup_, r);
      // A reader that found the main file taken reads the backup for a
      // moment: the set is busy, and nothing of it has changed yet.
      return r == results::kSharingViolation ? results::kLocked : r;
    }
    if (result_t r = WriteAll(backup, old); Failed(r)) {
      Trace(__LINE__, "Couldn't write data to bak file", &backup_, r);
      return r;
    }
    // The backup is on disk before the main file is touched.
    if (result_t r = backup.Flush(); Failed(r)) return r;
    backup.Close();
    Step(WriteStep::kBackupWritten);
  }
  Bytes content;
  content.reserve(kSharedFileHeaderSize + data.size());
  PutBe16(content, kSharedFileMark);
  PutBe16(content, kSharedFileHeaderSize);
  const std::uint32_t version = main_missing ? 1 : expected_version + 1;
  PutBe16(content, static_cast<std::uint16_t>(version >> 16));
  PutBe16(content, static_cast<std::uint16_t>(version));
  content.insert(content.end(), data.begin(), data.end());

  // The new version is written whole beside the main file and takes its
  // place in one rename: a writer that dies on the way leaves the main file
  // as it was, and readers holding the old one read it to its end.
  if (result_t r = WriteNextVersion(content); Failed(r)) return r;
  Step(WriteStep::kNextVersionWritten);
  if (result_t r = Replace(next_, main_); Failed(r)) {
    Trace(__LINE__, "Couldn't rename new file to original", &next_, r);
    if (result_t d = Delete(next_); Failed(d)) Trace(__LINE__, "Couldn't delete file", &next_, d);
    return r;
  }
  file.Close();
  Step(WriteStep::kMainWritten);
  return results::kOk;
}

result_t SharedFileSet::WriteNextVersion(const Bytes& content) {
  // A dead writer's file is removed first (the lock keeps live writers
  // out), so that the creation below never follows a link planted there.
  if (result_t r = Delete(next_); Failed(r) && r != results::kFileNotFound) {
    Trace(__LINE__, "Couldn't delete file", &next_, r);
    return r;
  }
  FileHandle next;
  if (result_t r = next.Create(next_, kExclusive, file_flags::CreateNew, file_flags::Normal);
      Failed(r)) {
    Trace(__LINE__, "Couldn't create new file", &next_, r);
    return r;
  }
  result_t r = WriteAll(next, content);
  if (Failed(r)) {
    Trace(__LINE__, "Couldn't write data to new file", &next_, r);
  } else {
    // On disk before it can take the main file's place.
    r = next.Flush();
  }
  next.Close();
  if (Failed(r)) {
    if (result_t d = Delete(next_); Failed(d)) Trace(__LINE__, "Couldn't delete file", &next_, d);
  }
  return r;
}

}  // namespace zun::filesystem_services
