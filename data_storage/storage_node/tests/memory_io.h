// A stream over memory for the storages' tests, with switches that make its
// operations fail. Header only.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun::data_storage::testing {

// Keeps its bytes in a string with one position shared by reads and writes. Setting a fail flag
// makes the matching operation answer kAccessDenied before it changes anything. The two limits
// instead make operations succeed with fewer bytes than requested, which is how short reads and
// writes are tested.
class MemoryIO final : public HeapObject<MemoryIO, IIO> {
 public:
  explicit MemoryIO(std::string content = {}) : data_(std::move(content)) {}

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    if (fail_read) return results::kAccessDenied;
    // A position beyond the end leaves 0 bytes to read; the plain unsigned subtraction would wrap
    // to a huge count.
    const std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
    const std::size_t n = std::min<std::size_t>({left, count, read_chunk});
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    if (done) *done = static_cast<std::uint32_t>(n);
    return results::kOk;
  }
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    if (fail_write) return results::kAccessDenied;
    const std::uint32_t n = std::min(count, write_limit);
    // Grows the content only when the write passes its end. Overwriting in the middle keeps the
    // tail, and a gap left by an earlier seek is filled with zero bytes.
    if (data_.size() < position_ + n) data_.resize(position_ + n);
    std::memcpy(data_.data() + position_, buffer, n);
    position_ += n;
    if (done) *done = n;
    // Counts successful calls, short ones included, so a test can tell how many pieces were
    // written.
    ++writes;
    return results::kOk;
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override {
    if (fail_seek) return results::kAccessDenied;
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end.
    std::int64_t base = origin == 0   ? 0
                        : origin == 1 ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(data_.size());
    position_ = static_cast<std::size_t>(base + distance);
    if (position) *position = position_;
    return results::kOk;
  }
  result_t GetPosition(std::uint64_t* position) noexcept override {
    *position = position_;
    return results::kOk;
  }
  result_t GetSize(std::uint64_t* size) noexcept override {
    if (fail_size) return results::kAccessDenied;
    *size = data_.size();
    return results::kOk;
  }
  result_t SetSize(std::uint64_t size) noexcept override {
    if (fail_set_size) return results::kAccessDenied;
    data_.resize(size);
    // The position moves to the new end, so a write after SetSize(0) starts at the beginning.
    position_ = size;
    return results::kOk;
  }
  result_t Flush() noexcept override { return results::kOk; }

  const std::string& data() const { return data_; }
  // Rewinds as well, so the next read starts at the first byte of the new content.
  void set_data(std::string data) {
    data_ = std::move(data);
    position_ = 0;
  }

  bool fail_read = false;
  bool fail_write = false;
  bool fail_seek = false;
  bool fail_size = false;
  bool fail_set_size = false;
  std::uint32_t write_limit = 0xFFFFFFFFu;  // a write takes at most this much
  std::size_t read_chunk = 0xFFFFFFFFu;     // a read gives at most this much
  int writes = 0;

 private:
  // Private, so tests create the object with new and hand it to an InterfacePtr; the befriended
  // base can still destroy it.
  ~MemoryIO() = default;
  friend class Object<MemoryIO, IIO>;

  std::string data_;
  std::size_t position_ = 0;
};

}  // namespace zun::data_storage::testing
