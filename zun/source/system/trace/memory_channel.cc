#include "zun/source/system/trace/memory_channel.h"

#include <array>
#include <cstring>
#include <string_view>

#include "zun/source/system/trace/record_fields.h"

namespace zun::services {
namespace {

// The marker and the magic are kept masked, so that their clear form exists
// in memory only inside trace buffers, where a dump search should find it.
constexpr std::uint8_t kMask = 0x5a;
constexpr std::size_t kMarkerSize = 48;

constexpr std::array<std::uint8_t, kMarkerSize> MaskMarker() {
  constexpr char kClear[] = "This is memory trace (zun::trace::MemoryChannel)";
  static_assert(sizeof kClear - 1 == kMarkerSize);
  std::array<std::uint8_t, kMarkerSize> masked{};
  for (std::size_t i = 0; i < kMarkerSize; ++i)
    masked[i] = static_cast<std::uint8_t>(kClear[i]) ^ kMask;
  return masked;
}
constexpr std::array<std::uint8_t, kMarkerSize> kMaskedMarker = MaskMarker();
constexpr std::uint32_t kMaskedMagic = MemoryTraceChannel::kMagic ^ 0x5a5a5a5au;

constexpr std::string_view kEndMarker{"End of trace", 13};  // with its zero byte

void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) noexcept {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

MemoryTraceChannel::MemoryTraceChannel(IServiceLocator* locator)
    : ServiceObject(locator), buffer_(kHeaderSize + kDefaultCapacity, 0) {
  WriteHeader();
  WriteEndMarker();
}

void MemoryTraceChannel::WriteHeader() noexcept {
  std::uint8_t* h = buffer_.data();
  std::memset(h, 0, kHeaderSize);
  PutLittleEndian(h, reinterpret_cast<std::uintptr_t>(this), 8);
  for (std::size_t i = 0; i < kMarkerSize; ++i) h[8 + i] = kMaskedMarker[i] ^ kMask;
  PutLittleEndian(h + 60, kMaskedMagic ^ 0x5a5a5a5au, 4);
}

void MemoryTraceChannel::WriteEndMarker() noexcept {
  const std::size_t n = std::min<std::size_t>(kEndMarker.size(), capacity_ - used_);
  std::memcpy(text() + used_, kEndMarker.data(), n);
}

void MemoryTraceChannel::KeepNewest(std::uint32_t keep) noexcept {
  std::memmove(text(), text() + (used_ - keep), keep);
  used_ = keep;
  std::memset(text() + used_, 0, capacity_ - used_);
}

result_t MemoryTraceChannel::Write(const TraceRecord& record) noexcept {
  const std::string_view prefix = trace::PrefixOf(record);
  const std::string_view message = trace::MessageOf(record);
  std::lock_guard guard(lock_);
  const std::uint64_t n = std::uint64_t{prefix.size()} + message.size() + 2;
  if (n > capacity_ / 2) return results::kBufferTooSmall;
  if (used_ + n > capacity_) KeepNewest(capacity_ / 2);
  char* at = text() + used_;
  // Either range may be empty with a null start.
  if (!prefix.empty()) std::memcpy(at, prefix.data(), prefix.size());
  if (!message.empty()) std::memcpy(at + prefix.size(), message.data(), message.size());
  at[n - 2] = '\r';
  at[n - 1] = '\n';
  used_ += static_cast<std::uint32_t>(n);
  WriteEndMarker();
  return results::kOk;
}

result_t MemoryTraceChannel::SetCapacity(std::uint32_t capacity) noexcept {
  std::lock_guard guard(lock_);
  if (capacity == capacity_) return results::kOk;
  try {
    // Reserve first: a failed allocation leaves the channel as it was.
    buffer_.reserve(std::size_t{kHeaderSize} + capacity);
  } catch (...) {
    return ResultFromCaughtException();
  }
  std::memset(buffer_.data(), 0, kHeaderSize);
  if (capacity < used_) KeepNewest(capacity / 2);
  // The text area beyond the kept text is zero already (every write leaves
  // only the end marker there); clear that too before the size changes.
  std::memset(text() + used_, 0, capacity_ - used_);
  capacity_ = capacity;
  buffer_.resize(std::size_t{kHeaderSize} + capacity, 0);
  WriteHeader();
  WriteEndMarker();
  return results::kOk;
}

result_t MemoryTraceChannel::GetCapacity(std::uint32_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  *out = capacity_;
  return results::kOk;
}

result_t MemoryTraceChannel::GetBuffer(const char** out) noexcept {
  if (!out) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  *out = text();
  return results::kOk;
}

}  // namespace zun::services
