// ReadOnlyMemoryIo: a read-only stream over its own copy of some bytes, as
// the packed IO factory hands out (zun/file_services/packed_io.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"

namespace zun::filesystem_services {

class ReadOnlyMemoryIo final : public ServiceObject<ReadOnlyMemoryIo, IIO> {
 public:
  // A stream over a copy of `bytes` (at most 4 GiB - 1), position 0; 0x8000004b
  // for no bytes, else the construction's failure.
  static result_t Create(IServiceLocator* locator, std::span<const std::uint8_t> bytes, IIO** out);

  ReadOnlyMemoryIo(IServiceLocator* locator, std::span<const std::uint8_t> bytes);

  // Up to `count` bytes from the position; at the end (or for a count of 0)
  // 0x8000004b with a count of 0. `done` must be given.
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Write(const void*, std::uint32_t, std::uint32_t*) noexcept override;
  // The low 32 bits of `distance`, modulo 2^32; an unknown origin keeps the
  // position. Beyond the end: 0x8000004b and the position stays.
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept override;
  result_t GetPosition(std::uint64_t* position) noexcept override;
  result_t GetSize(std::uint64_t* size) noexcept override;
  result_t SetSize(std::uint64_t) noexcept override;
  result_t Flush() noexcept override;

 private:
  std::vector<std::uint8_t, StdAllocator<std::uint8_t>> content_;
  std::uint32_t position_ = 0;
};

}  // namespace zun::filesystem_services
