#include "filesystem_services/source/packed_io/read_only_memory_io.h"

#include <algorithm>
#include <cstring>

namespace zun::filesystem_services {

result_t ReadOnlyMemoryIo::Create(IServiceLocator* locator, std::span<const std::uint8_t> bytes,
                                  IIO** out) {
  *out = nullptr;
  if (bytes.empty() || bytes.size() > UINT32_MAX) return results::kUnspecified;
  ReadOnlyMemoryIo* io = nullptr;
  if (result_t r = CreateObject(locator, &io, bytes); Failed(r)) return r;
  *out = io;
  return results::kOk;
}

ReadOnlyMemoryIo::ReadOnlyMemoryIo(IServiceLocator* locator, std::span<const std::uint8_t> bytes)
    : ServiceObject(locator),
      content_(bytes.begin(), bytes.end(), StdAllocator<std::uint8_t>(allocator())) {}

result_t ReadOnlyMemoryIo::Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  if (!done) return results::kInvalidArgument;
  *done = 0;
  const std::uint32_t size = static_cast<std::uint32_t>(content_.size());
  if (position_ >= size || count == 0) return results::kUnspecified;
  if (!buffer) return results::kInvalidArgument;
  const std::uint32_t n = std::min(count, size - position_);
  std::memcpy(buffer, content_.data() + position_, n);
  position_ += n;
  *done = n;
  return results::kOk;
}

result_t ReadOnlyMemoryIo::Write(const void*, std::uint32_t, std::uint32_t*) noexcept {
  return results::kNotSupported;
}

result_t ReadOnlyMemoryIo::Seek(std::uint32_t origin, std::int64_t distance,
                                std::uint64_t* position) noexcept {
  const auto offset = static_cast<std::uint32_t>(distance);
  const auto size = static_cast<std::uint32_t>(content_.size());
  std::uint32_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = position_ + offset; break;
    case 2: target = size + offset; break;
    default: target = position_; break;
  }
  if (target > size) return results::kUnspecified;  // before 0 wraps to beyond the end
  position_ = target;
  if (position) *position = target;
  return results::kOk;
}

result_t ReadOnlyMemoryIo::GetPosition(std::uint64_t* position) noexcept {
  if (!position) return results::kInvalidArgument;
  *position = position_;
  return results::kOk;
}

result_t ReadOnlyMemoryIo::GetSize(std::uint64_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  *size = content_.size();
  return results::kOk;
}

result_t ReadOnlyMemoryIo::SetSize(std::uint64_t) noexcept { return results::kNotSupported; }
result_t ReadOnlyMemoryIo::Flush() noexcept { return results::kNotSupported; }

}  // namespace zun::filesystem_services
