// A stream over memory for the verifier's tests: reads may come short (sizes
// drawn from a seed), a read at the end may fail as the packed container's
// does, and any operation can be made to fail. Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun::testing {

class TestStream final : public HeapObject<TestStream, IIO> {
 public:
  explicit TestStream(std::vector<std::uint8_t> content) : data_(std::move(content)) {}

  // Every read delivers between 1 and `largest` bytes (fewer at the end).
  void ShortReads(std::uint32_t seed, std::uint32_t largest) {
    random_.seed(seed);
    largest_read_ = largest;
  }

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    ++reads;
    if (done) *done = 0;
    if (position_ >= fail_read_from) return read_failure;
    if (position_ >= data_.size() && fail_at_end) return read_failure;
    std::size_t n = std::min<std::size_t>(count, position_ < data_.size() ? data_.size() - position_ : 0);
    if (largest_read_ && n > 1) {
      std::uniform_int_distribution<std::size_t> pick(1, std::min<std::size_t>(n, largest_read_));
      n = pick(random_);
    }
    if (read_size) n = std::min<std::size_t>(n, read_size);
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    if (done) *done = static_cast<std::uint32_t>(n);
    return results::kOk;
  }
  result_t Write(const void*, std::uint32_t, std::uint32_t*) noexcept override {
    return results::kAccessDenied;
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override {
    ++seeks;
    if (fail_seek) return seek_failure;
    const std::int64_t base = origin == 0   ? 0
                              : origin == 1 ? static_cast<std::int64_t>(position_)
                                            : static_cast<std::int64_t>(data_.size());
    if (origin > 2 || base + distance < 0) return results::kInvalidArgument;
    position_ = static_cast<std::uint64_t>(base + distance);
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
  result_t SetSize(std::uint64_t) noexcept override { return results::kAccessDenied; }
  result_t Flush() noexcept override { return results::kOk; }

  std::uint64_t position() const { return position_; }

  // When not 0, no read delivers more than this many bytes.
  std::uint32_t read_size = 0;
  // A read at or past this position answers read_failure.
  std::uint64_t fail_read_from = ~std::uint64_t{0};
  // A read at the end answers read_failure instead of delivering nothing.
  bool fail_at_end = false;
  result_t read_failure = results::kInvalidState;
  bool fail_seek = false;
  result_t seek_failure = results::kAccessDenied;
  bool fail_size = false;
  int reads = 0;
  int seeks = 0;

 private:
  friend class Object<TestStream, IIO>;
  ~TestStream() = default;

  std::vector<std::uint8_t> data_;
  std::uint64_t position_ = 0;
  std::uint32_t largest_read_ = 0;
  std::mt19937 random_;
};

// Content that differs at every offset.
inline std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

inline InterfacePtr<TestStream> MakeTestStream(std::vector<std::uint8_t> content) {
  return InterfacePtr<TestStream>::Adopt(new TestStream(std::move(content)));
}

}  // namespace zun::testing
