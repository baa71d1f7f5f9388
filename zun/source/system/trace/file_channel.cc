/*
 * Writes each record to the file in the calling thread, with one mutex over the path, key, line
 * buffer and file. Init and SetFileName open the file through OpenLocked, which expects that mutex
 * to be held. While no file is open, Write answers kFalse and Flush kInvalidState.
 */
#include "zun/source/system/trace/file_channel.h"

#include "platform/thread/thread_id.h"
#include "zun/rtl/file_flags.h"
#include "zun/source/system/trace/record_fields.h"

namespace zun::services {

FileChannel::~FileChannel() { file_.Close(trace::FooterText(clock_()), key_); }

result_t FileChannel::Init(const char16_t* path, const char* header_text,
                           const std::uint8_t* key_begin, const std::uint8_t* key_end) noexcept {
  if (!path) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  try {
    path_ = path;
    header_text_ = header_text ? header_text : "";
    key_.Assign(key_begin, key_end);
  } catch (...) {
    return ResultFromCaughtException();
  }
  return OpenLocked();
}

result_t FileChannel::OpenLocked() noexcept {
  try {
    // The header is built anew for each open, so it takes the clock's time at that moment.
    // Building it may throw, which must not leave a noexcept method.
    return file_.Open(path_, file_flags::OpenAlways, key_,
                      trace::HeaderText(clock_(), platform::GetCurrentProcessId(), header_text_));
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t FileChannel::Write(const TraceRecord& record) noexcept {
  const std::string_view prefix = trace::PrefixOf(record);
  const std::string_view message = trace::MessageOf(record);
  std::lock_guard guard(lock_);
  if (!file_.is_open()) return results::kFalse;
  try {
    // clear() normally keeps the capacity, so lines no longer than earlier ones need no
    // allocation. The 2 is for CR and LF: a prefix of 30 and a message of 50 make 82 bytes, handed
    // over as one piece.
    line_.clear();
    line_.reserve(prefix.size() + message.size() + 2);
    line_.append(prefix).append(message).append("\r\n");
  } catch (...) {
    return ResultFromCaughtException();
  }
  return file_.WritePiece(line_, key_);
}

result_t FileChannel::SetFileName(const char16_t* path) noexcept {
  if (!path) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  // An unchanged name keeps the current file, without a footer or a new header. AsyncFileChannel
  // answers kOk in this case.
  if (path_ == path) return results::kFalse;
  try {
    // Copied before the old file is closed: if the allocation throws, that file stays open under
    // its old name. The swap afterwards cannot fail.
    std::u16string fresh = path;
    file_.Close(trace::FooterText(clock_()), key_);
    path_.swap(fresh);
  } catch (...) {
    return ResultFromCaughtException();
  }
  return OpenLocked();
}

result_t FileChannel::GetFileName(wstring_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  try {
    out->assign(path_.data(), static_cast<wstring_t::size_type>(path_.size()));
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t FileChannel::Flush() noexcept {
  std::lock_guard guard(lock_);
  if (!file_.is_open()) return results::kInvalidState;
  return file_.Flush();
}

}  // namespace zun::services
