// Test support: a framework stream over a real file (standard C++ file calls
// only), temporary directories, and whole-file helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "zun/rtl/iio.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"

namespace zun::cache_testing {

// A stream over one file, opened for reading and writing. Reads or writes
// can be made to fail on demand (answering 0x80000059) to drive the failure
// paths of the code above.
class TestFileIO final : public HeapObject<TestFileIO, IIO> {
 public:
  // Opens `path`, creating it empty when it does not exist; null on failure.
  static InterfacePtr<TestFileIO> Open(const std::filesystem::path& path);

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override;
  result_t GetPosition(std::uint64_t* position) noexcept override;
  result_t GetSize(std::uint64_t* size) noexcept override;
  result_t SetSize(std::uint64_t size) noexcept override;
  result_t Flush() noexcept override;

  void set_fail_reads(bool fail) { fail_reads_ = fail; }
  void set_fail_writes(bool fail) { fail_writes_ = fail; }
  // Read and write calls that reached the file.
  int reads() const { return reads_; }
  int writes() const { return writes_; }

 private:
  friend class Object<TestFileIO, IIO>;
  TestFileIO(std::FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
  ~TestFileIO();

  std::FILE* file_;
  std::filesystem::path path_;
  std::atomic<bool> fail_reads_{false};
  std::atomic<bool> fail_writes_{false};
  std::atomic<int> reads_{0};
  std::atomic<int> writes_{0};
};

inline constexpr result_t kInjectedFailure = results::kMediaError;

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace zun::cache_testing
