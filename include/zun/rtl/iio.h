// zun::IIO: the framework's stream (read, write, seek, size). Serializers,
// storages, verifiers, the recognizer and the packed container read and
// write through it.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

enum class SeekOrigin : std::uint32_t { kBegin = 0, kCurrent = 1, kEnd = 2 };

struct IIO : IObject {
  static constexpr iid_t kIid = 10;

  // A short read or write is not a failure: the count done tells it. Reading
  // at the end answers 0 with a count of 0.
  virtual result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) = 0;
  virtual result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) = 0;
  // `origin` 0 from the start, 1 from the current position, 2 from the end;
  // any other origin answers 0x80000046 without moving. `position` may be null.
  virtual result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) = 0;
  virtual result_t GetPosition(std::uint64_t* position) = 0;
  virtual result_t GetSize(std::uint64_t* size) = 0;
  // Truncates or extends; the position is left at the new end.
  virtual result_t SetSize(std::uint64_t size) = 0;
  virtual result_t Flush() = 0;

 protected:
  ~IIO() = default;
};

}  // namespace zun
