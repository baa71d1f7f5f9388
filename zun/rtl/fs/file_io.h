// FileIO: the framework stream over one FileHandle (see zun/rtl/file_io.h).
#pragma once

#include <cstdint>

#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun {

class FileIO final : public HeapObject<FileIO, IIO> {
 public:
  FileIO() noexcept = default;

  FileHandle& handle() noexcept { return handle_; }

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override;
  result_t GetPosition(std::uint64_t* position) noexcept override;
  result_t GetSize(std::uint64_t* size) noexcept override;
  result_t SetSize(std::uint64_t size) noexcept override;
  result_t Flush() noexcept override;

 private:
  friend class Object<FileIO, IIO>;
  // The handle closes the file; only the last Release destroys the stream.
  ~FileIO() = default;

  FileHandle handle_;
};

}  // namespace zun
