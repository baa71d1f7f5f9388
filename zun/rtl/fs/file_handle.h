// FileHandle: one open file and its file position, each operation one
// platform file call, each failure the translated Win32 error of that call
// (ResultFromWin32Error: a missing file 0x80010102, a missing directory
// 0x80010103, access denied 0x80000045, a sharing conflict 0x80010104, ...).
//
// Share flags are honoured between the opens of this library only, through
// advisory locks (see platform/file/file.h); Linux has no mandatory sharing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file/file.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/result.h"

namespace zun {

class FileHandle {
 public:
  FileHandle() noexcept = default;
  // Closes the file; a failing close is reported through the internal check.
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens `name` with the three words of file_flags.h. A holder that already
  // holds a file reports that through the internal check; the new file then
  // replaces the old one (which is closed) once it is open, and a failed open
  // leaves the old one held. 0x80000046 for an empty name, 0x80010109 for a
  // name without a UTF-8 form.
  result_t Create(std::u16string_view name, std::uint32_t access_share, std::uint32_t creation,
                  std::uint32_t attributes) noexcept;

  // `origin` 0 from the start, 1 from the current position, 2 from the end;
  // any other origin counts from the start. `position` may be null.
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept;
  // One read or write at the file position; `*done` (may be null) gets the
  // count on success, which may be short (0 at the end of the file).
  result_t Read(std::uint32_t count, void* buffer, std::uint32_t* done) noexcept;
  result_t Write(std::uint32_t count, const void* buffer, std::uint32_t* done) noexcept;
  result_t GetSize(std::uint64_t* size) noexcept;
  // Truncates or extends the file to `size` and leaves the position there.
  result_t SetSize(std::uint64_t size) noexcept;
  result_t Flush() noexcept;
  // Closes the file (0 when none is open); the holder is empty afterwards.
  result_t Close() noexcept;

  bool is_open() const noexcept { return file_ != platform::kInvalidFile; }

 private:
  platform::FileDescriptor file_ = platform::kInvalidFile;
};

}  // namespace zun
