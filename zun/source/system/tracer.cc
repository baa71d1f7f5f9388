#include "zun/source/system/tracer.h"

#include <cstring>

#include "platform/thread/thread_id.h"
#include "platform/time/file_time.h"

namespace zun::services {
namespace {

// Each record buffer starts with this header; the caller sees the bytes after
// it. The size bounds the scan for a terminator.
struct RecordHeader {
  std::uint32_t level;
  std::uint32_t size;
};
constexpr std::uint32_t kHeaderSize = sizeof(RecordHeader);

RecordHeader* HeaderOf(char* buffer) noexcept {
  return reinterpret_cast<RecordHeader*>(buffer - kHeaderSize);
}

}  // namespace

Tracer::~Tracer() {
  if (ITraceChannel* channel = channel_.exchange(nullptr)) channel->Release();
}

result_t Tracer::Construct() { return lock_.Initialise(); }

result_t Tracer::BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) noexcept {
  if (!buffer) return results::kInvalidArgument;
  if (size > UINT32_MAX - kHeaderSize) return results::kOutOfMemory;
  if (!*buffer) {
    if (level > max_level_.load(std::memory_order_relaxed) ||
        !channel_.load(std::memory_order_relaxed))
      return results::kNotMatched;
    void* block = allocator()->Alloc(size + kHeaderSize);
    if (!block) return results::kOutOfMemory;
    auto* header = static_cast<RecordHeader*>(block);
    header->level = level;
    header->size = size;
    *buffer = static_cast<char*>(block) + kHeaderSize;
    return results::kOk;
  }
  // Enlarging an open record keeps its level: it was accepted already.
  RecordHeader* old = HeaderOf(*buffer);
  void* block = allocator()->Realloc(old, size + kHeaderSize);
  if (!block) {
    allocator()->Free(old);
    *buffer = nullptr;
    return results::kOutOfMemory;
  }
  static_cast<RecordHeader*>(block)->size = size;
  *buffer = static_cast<char*>(block) + kHeaderSize;
  return results::kOk;
}

result_t Tracer::CommitRecord(char* buffer, std::uint32_t length) noexcept {
  if (!buffer) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidArgument;
  }
  RecordHeader* header = HeaderOf(buffer);
  InterfacePtr<ITraceChannel> channel;
  {
    SharedLock guard(lock_);
    channel.Assign(channel_.load(std::memory_order_relaxed));
  }
  result_t result = results::kFalse;
  if (channel) {
    if (length == kTraceLengthZeroTerminated) {
      const void* zero = std::memchr(buffer, 0, header->size);
      length =
          zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - buffer) : header->size;
    }
    if (length > header->size) length = header->size;
    const std::uint64_t now = platform::GetSystemTimeAsFileTime();
    TraceRecord record{};
    record.text_begin = record.message_begin = buffer;
    record.text_end = record.message_end = buffer + length;
    record.thread_id = platform::GetCurrentThreadId();
    record.time_low = static_cast<std::uint32_t>(now);
    record.time_high = static_cast<std::uint32_t>(now >> 32);
    record.level = header->level;
    record.process_id = platform::GetCurrentProcessId();
    result = channel->Write(record);
  }
  allocator()->Free(header);
  return result;
}

result_t Tracer::SetChannel(ITraceChannel* channel) noexcept {
  if (channel) channel->AddRef();
  ITraceChannel* old;
  {
    ExclusiveLock guard(lock_);
    old = channel_.exchange(channel);
  }
  // Committing threads hold their own reference, so the old channel lives on
  // until they are done with it.
  if (old) old->Release();
  return results::kOk;
}

result_t Tracer::GetChannel(ITraceChannel** out) noexcept {
  if (!out) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidArgument;
  }
  SharedLock guard(lock_);
  *out = channel_.load(std::memory_order_relaxed);
  if (*out) (*out)->AddRef();
  return results::kOk;
}

result_t Tracer::SetMaxLevel(std::uint32_t level) noexcept {
  ExclusiveLock guard(lock_);
  max_level_.store(level, std::memory_order_relaxed);
  return results::kOk;
}

result_t Tracer::GetMaxLevel(std::uint32_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  SharedLock guard(lock_);
  *out = max_level_.load(std::memory_order_relaxed);
  return results::kOk;
}

}  // namespace zun::services
