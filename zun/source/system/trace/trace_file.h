// One open trace file: its header and footer lines, the key obfuscation and
// writing a piece in one call. Shared by the file channels; not thread-safe
// (each channel serialises its own use).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zun/data_storage/date_time.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/result.h"

namespace zun::services::trace {

// "ZEQ TRACE FILE\t Version: 1.4.1.4  Time: DD.MM.YYYY hh:mm  PID: n(0xhex)"
// CR LF, the header text and CR LF when there is one, then an empty line.
std::string HeaderText(datetime::DateTime now, std::uint32_t process_id,
                       std::string_view header_text);
// "End of trace file, time: DD.MM.YYYY hh:mm:ss" CR LF.
std::string FooterText(datetime::DateTime now);

// A key that obfuscates a file by a repeating exclusive-or. Its bytes are
// wiped when it is replaced or destroyed.
class TraceKey {
 public:
  TraceKey() = default;
  ~TraceKey() { Wipe(); }
  TraceKey(const TraceKey&) = delete;
  TraceKey& operator=(const TraceKey&) = delete;

  void Assign(const std::uint8_t* begin, const std::uint8_t* end);
  bool empty() const noexcept { return key_.empty(); }
  const std::vector<std::uint8_t>& bytes() const noexcept { return key_; }

  // Combines `data` in place, starting at `*position`, which moves on.
  void Apply(char* data, std::size_t size, std::size_t* position) const noexcept;

 private:
  void Wipe() noexcept;
  std::vector<std::uint8_t> key_;
};

// Zeroes memory in a way the compiler keeps.
void WipeBytes(void* data, std::size_t size) noexcept;

class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Opens `path` for writing with read sharing (`creation` a file_flags
  // creation word), restarts the key, moves to the end and writes the header.
  // The first failing step answers its code; a file whose header failed stays
  // open.
  result_t Open(std::u16string_view path, std::uint32_t creation, const TraceKey& key,
                const std::string& header) noexcept;
  // Writes `piece` (obfuscated in place when there is a key) in one call:
  // 0, the call's error, or 0x8000005c for a short write.
  result_t WritePiece(std::string& piece, const TraceKey& key) noexcept;
  result_t WritePiece(char* data, std::size_t size, const TraceKey& key) noexcept;
  // Writes the footer (its failure ignored) and closes.
  void Close(const std::string& footer, const TraceKey& key) noexcept;
  result_t Flush() noexcept { return handle_.Flush(); }
  result_t Size(std::uint64_t* size) noexcept { return handle_.GetSize(size); }

  bool is_open() const noexcept { return handle_.is_open(); }

 private:
  FileHandle handle_;
  std::size_t key_position_ = 0;
};

}  // namespace zun::services::trace
