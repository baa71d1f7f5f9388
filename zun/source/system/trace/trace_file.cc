#include "zun/source/system/trace/trace_file.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/file_flags.h"
#include "zun/source/system/trace/local_parts.h"

namespace zun::services::trace {
namespace {

datetime::DateTimeParts LocalOrUtc(datetime::DateTime now) {
  try {
    return LocalParts(now);
  } catch (...) {
  }
  datetime::DateTimeParts parts;
  try {
    const datetime::SystemTime s = now.ToSystemTime();
    parts.year = s.year;
    parts.month = static_cast<std::uint16_t>(s.month - 1);
    parts.day = s.day;
    parts.hour = s.hour;
    parts.minute = s.minute;
    parts.second = s.second;
  } catch (...) {
  }
  return parts;
}

}  // namespace

std::string HeaderText(datetime::DateTime now, std::uint32_t process_id,
                       std::string_view header_text) {
  const datetime::DateTimeParts t = LocalOrUtc(now);
  char line[128];
  const int n = std::snprintf(line, sizeof line,
                              "ZEQ TRACE FILE\t Version: 1.4.1.4  Time: %02u.%02u.%04u %02u:%02u"
                              "  PID: %u(0x%x)\r\n",
                              unsigned{t.day}, unsigned{t.month} + 1u, unsigned{t.year},
                              unsigned{t.hour}, unsigned{t.minute}, process_id, process_id);
  std::string text(line, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!header_text.empty()) {
    text.append(header_text);
    text.append("\r\n");
  }
  text.append("\r\n");
  return text;
}

std::string FooterText(datetime::DateTime now) {
  const datetime::DateTimeParts t = LocalOrUtc(now);
  char line[64];
  const int n =
      std::snprintf(line, sizeof line, "End of trace file, time: %02u.%02u.%04u %02u:%02u:%02u\r\n",
                    unsigned{t.day}, unsigned{t.month} + 1u, unsigned{t.year}, unsigned{t.hour},
                    unsigned{t.minute}, unsigned{t.second});
  return std::string(line, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void WipeBytes(void* data, std::size_t size) noexcept {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void TraceKey::Wipe() noexcept {
  WipeBytes(key_.data(), key_.size());
  key_.clear();
}

void TraceKey::Assign(const std::uint8_t* begin, const std::uint8_t* end) {
  // Built aside first, so that no unwiped copy is left by a reallocation.
  std::vector<std::uint8_t> fresh;
  if (begin && end > begin) {
    fresh.reserve(static_cast<std::size_t>(end - begin));
    fresh.assign(begin, end);
  }
  Wipe();
  key_.swap(fresh);
}

void TraceKey::Apply(char* data, std::size_t size, std::size_t* position) const noexcept {
  if (key_.empty()) return;
  std::size_t k = *position % key_.size();
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ key_[k]);
    if (++k == key_.size()) k = 0;
  }
  *position = k;
}

result_t TraceFile::Open(std::u16string_view path, std::uint32_t creation, const TraceKey& key,
                         const std::string& header) noexcept {
  if (handle_.is_open()) handle_.Close();
  key_position_ = 0;
  if (result_t r = handle_.Create(path, file_flags::WriteAccess | file_flags::ShareRead, creation,
                                  file_flags::Normal);
      Failed(r))
    return r;
  if (result_t r = handle_.Seek(2, 0, nullptr); Failed(r)) return r;
  try {
    std::string copy = header;
    return WritePiece(copy, key);
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t TraceFile::WritePiece(std::string& piece, const TraceKey& key) noexcept {
  return WritePiece(piece.data(), piece.size(), key);
}

result_t TraceFile::WritePiece(char* data, std::size_t size, const TraceKey& key) noexcept {
  if (size > std::numeric_limits<std::uint32_t>::max()) return results::kInvalidSize;
  key.Apply(data, size, &key_position_);
  std::uint32_t done = 0;
  if (result_t r = handle_.Write(static_cast<std::uint32_t>(size), data, &done); Failed(r))
    return r;
  return done == size ? results::kOk : results::kInvalidSize;
}

void TraceFile::Close(const std::string& footer, const TraceKey& key) noexcept {
  if (!handle_.is_open()) return;
  try {
    std::string copy = footer;
    WritePiece(copy, key);
  } catch (...) {
  }
  handle_.Close();
}

}  // namespace zun::services::trace
