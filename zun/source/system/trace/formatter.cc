/*
 * Expands the format into a prefix on the stack and passes a copy of the record carrying it to the
 * next channel. Write and the getters share the lock; the setters take it alone.
 */
#include "zun/source/system/trace/formatter.h"

#include "zun/source/system/trace/format_expansion.h"

namespace zun::services {

result_t TraceFormatter::Write(const TraceRecord& record) noexcept {
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  // Without a next channel the expansion would be wasted work.
  if (!next_) return results::kFalse;
  // Lives only until Write returns, so the next channel must copy any prefix text it wants to
  // keep.
  char prefix[trace::kPrefixBufferSize];
  const std::size_t length = trace::ExpandFormat(format_, record, prefix);
  TraceRecord copy = record;
  copy.prefix_begin = prefix;
  copy.prefix_end = prefix + length;
  return next_->Write(copy);
}

result_t TraceFormatter::GetFormat(string_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  try {
    out->assign(format_.data(), static_cast<string_t::size_type>(format_.size()));
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t TraceFormatter::SetFormat(const char* format) noexcept {
  try {
    // A null format means an empty one. The allocation happens before the lock is taken, and the
    // swap under it cannot throw.
    std::string text = format ? format : "";
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    format_.swap(text);
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t TraceFormatter::GetNext(ITraceChannel** out) noexcept {
  if (!out) return results::kInvalidArgument;
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  *out = next_.get();
  // The caller gets its own reference, added under the lock so that SetNext cannot release the
  // channel first.
  if (*out) (*out)->AddRef();
  return results::kOk;
}

result_t TraceFormatter::SetNext(ITraceChannel* next) noexcept {
  InterfacePtr<ITraceChannel> old;  // released after the lock is left
  {
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    old = std::move(next_);
    next_ = InterfacePtr<ITraceChannel>(next);
  }
  return results::kOk;
}

}  // namespace zun::services
