// The host's own stream over a file, for storages that take a zun::IIO.
#pragma once

#include <atomic>
#include <string>

#include "zun/rtl/iio.h"

namespace zunhost {

class FileStream final : public zun::IIO {
 public:
  // Opens `path` for reading and writing, creating it when `create`.
  FileStream(const std::string& path, bool create);
  // Opens `path` for reading only (a running program cannot be opened for
  // writing).
  struct ReadOnly {};
  FileStream(const std::string& path, ReadOnly);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool is_open() const { return fd_ >= 0; }

  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override;
  zun::result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) override;
  zun::result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override;
  zun::result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) override;
  zun::result_t GetPosition(std::uint64_t* position) override;
  zun::result_t GetSize(std::uint64_t* size) override;
  zun::result_t SetSize(std::uint64_t size) override;
  zun::result_t Flush() override;

 private:
  int fd_;
  std::atomic<std::uint32_t> refs_{0};
};

}  // namespace zunhost
