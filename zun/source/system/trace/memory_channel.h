// The memory channel (class 0xd175b2a3): the newest trace text in one buffer
// laid out to be found in a memory dump (see IMemoryTraceChannel). It
// allocates nothing per line: the buffer is sized once per capacity and old
// text goes half a buffer at a time.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "zun/rtl/object.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class MemoryTraceChannel final
    : public ServiceObject<MemoryTraceChannel, ITraceChannel, IMemoryTraceChannel> {
 public:
  static constexpr clsid_t kClassId = kMemoryTraceChannelClassId;
  static constexpr std::uint32_t kDefaultCapacity = 131'072;
  static constexpr std::uint32_t kHeaderSize = 64;
  static constexpr std::uint32_t kMagic = 0xfc97e2d3;

  explicit MemoryTraceChannel(IServiceLocator* locator);

  result_t Write(const TraceRecord& record) noexcept override;
  result_t SetCapacity(std::uint32_t capacity) noexcept override;
  result_t GetCapacity(std::uint32_t* out) noexcept override;
  result_t GetBuffer(const char** out) noexcept override;

 private:
  char* text() noexcept { return reinterpret_cast<char*>(buffer_.data()) + kHeaderSize; }
  void WriteHeader() noexcept;
  void WriteEndMarker() noexcept;
  // Keeps the newest `keep` bytes of text at its start and zeroes the rest.
  void KeepNewest(std::uint32_t keep) noexcept;

  std::mutex lock_;
  std::uint32_t capacity_ = kDefaultCapacity;
  std::uint32_t used_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace zun::services
