/*
 * Puts the stream interface on top of a C FILE opened for update, and adds the temporary directory
 * and whole-file helpers the tests use with it. Reads, writes and seeks share the one file
 * position of that FILE. Size queries and changes go through the path instead, so they flush the
 * FILE's buffer first. Failures switched on by a test are answered before the file is touched or
 * the call is counted.
 */
#include "zun/source/system/cache/tests/file_stream_support.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace zun::cache_testing {

InterfacePtr<TestFileIO> TestFileIO::Open(const std::filesystem::path& path) {
  // The mode "r+b" does not create a file, and "w+b" would empty an existing one, so a missing
  // file is made first.
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary).close();
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) return {};
  return InterfacePtr<TestFileIO>::Adopt(new TestFileIO(file, path));
}

TestFileIO::~TestFileIO() { std::fclose(file_); }

result_t TestFileIO::Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  *done = 0;
  if (fail_reads_) return kInjectedFailure;
  ++reads_;
  *done = static_cast<std::uint32_t>(std::fread(buffer, 1, count, file_));
  // Fewer bytes than asked for at the end of the file is a success; the caller sees it from the
  // count.
  return std::ferror(file_) ? results::kUnspecified : results::kOk;
}

result_t TestFileIO::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  *done = 0;
  if (fail_writes_) return kInjectedFailure;
  ++writes_;
  *done = static_cast<std::uint32_t>(std::fwrite(buffer, 1, count, file_));
  return std::ferror(file_) ? results::kUnspecified : results::kOk;
}

result_t TestFileIO::Seek(std::uint32_t origin, std::int64_t distance,
                          std::uint64_t* position) noexcept {
  static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The origin is used as an index into the table of three, so a larger value must not get past
  // here.
  if (origin > 2) return results::kInvalidArgument;
  // Where long has 32 bits, the cast below would cut a larger distance and seek to the wrong
  // place.
  if (distance > std::numeric_limits<long>::max()) return results::kInvalidArgument;
  if (std::fseek(file_, static_cast<long>(distance), kOrigins[origin]) != 0)
    return results::kUnspecified;
  return position ? GetPosition(position) : results::kOk;
}

result_t TestFileIO::GetPosition(std::uint64_t* position) noexcept {
  const long at = std::ftell(file_);
  if (at < 0) return results::kUnspecified;
  *position = static_cast<std::uint64_t>(at);
  return results::kOk;
}

result_t TestFileIO::GetSize(std::uint64_t* size) noexcept {
  // The size is asked of the file system, which does not know about bytes still in the FILE's
  // buffer.
  std::fflush(file_);
  std::error_code error;
  *size = std::filesystem::file_size(path_, error);
  return error ? results::kUnspecified : results::kOk;
}

result_t TestFileIO::SetSize(std::uint64_t size) noexcept {
  // Bytes left in the buffer could otherwise be written after the resize and make a shortened file
  // longer again.
  std::fflush(file_);
  std::error_code error;
  std::filesystem::resize_file(path_, size, error);
  if (error) return results::kUnspecified;
  // The position moves to the new end, whatever it was before.
  return Seek(2, 0, nullptr);
}

result_t TestFileIO::Flush() noexcept {
  return std::fflush(file_) == 0 ? results::kOk : results::kUnspecified;
}

TempDir::TempDir() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("zun_cache_" + std::to_string(seed()) + std::to_string(seed()));
    // A name already in use gives false, and the loop tries another one; other failures throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // Passing an error code keeps remove_all from reporting a failure by an exception, which must
  // not leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  // A file that cannot be opened gives an empty vector, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zun::cache_testing
