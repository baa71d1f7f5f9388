// ByteReader: a cursor over bytes that came from outside the process (a
// packet, a file's header, a message). Every read checks its bound first and
// answers false past the end, leaving the cursor and the output untouched; a
// sub-range is a reader of its own that cannot read past its parent's end.
// Nothing here reads by pointer arithmetic before the bound is checked, so a
// reader of a format states the format and not its overflow checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zun {

class ByteReader {
 public:
  ByteReader() noexcept = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept
      : begin_(bytes.data()), size_(bytes.size()) {}
  ByteReader(const void* data, std::size_t size) noexcept
      : begin_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

  std::size_t size() const noexcept { return size_; }
  std::size_t offset() const noexcept { return at_; }
  std::size_t remaining() const noexcept { return size_ - at_; }
  bool AtEnd() const noexcept { return at_ == size_; }
  // Whether `count` more bytes can be read.
  bool Has(std::size_t count) const noexcept { return count <= size_ - at_; }
  std::span<const std::uint8_t> bytes() const noexcept { return {begin_, size_}; }
  std::span<const std::uint8_t> rest() const noexcept { return {begin_ + at_, size_ - at_}; }

  // Moves to `offset` of the range (its end included).
  bool Seek(std::size_t offset) noexcept {
    if (offset > size_) return false;
    at_ = offset;
    return true;
  }
  bool Skip(std::size_t count) noexcept {
    if (!Has(count)) return false;
    at_ += count;
    return true;
  }

  bool ReadU8(std::uint8_t& value) noexcept {
    if (!Has(1)) return false;
    value = begin_[at_++];
    return true;
  }
  bool ReadLe16(std::uint16_t& value) noexcept { return ReadAs<false>(value); }
  bool ReadLe32(std::uint32_t& value) noexcept { return ReadAs<false>(value); }
  bool ReadLe64(std::uint64_t& value) noexcept { return ReadAs<false>(value); }
  bool ReadBe16(std::uint16_t& value) noexcept { return ReadAs<true>(value); }
  bool ReadBe32(std::uint32_t& value) noexcept { return ReadAs<true>(value); }
  bool ReadBe64(std::uint64_t& value) noexcept { return ReadAs<true>(value); }

  // The next `count` bytes, as a view into the range or copied out.
  bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& view) noexcept;
  bool ReadBytes(void* destination, std::size_t count) noexcept;

  // The next `count` bytes as a reader of their own; this one moves past them.
  bool ReadSub(std::size_t count, ByteReader& sub) noexcept;
  // `count` bytes at `offset` of this range as a reader of their own; this
  // one stays where it is.
  bool Sub(std::size_t offset, std::size_t count, ByteReader& sub) const noexcept;

  // Reads at `offset` of the range without moving the cursor.
  bool PeekU8At(std::size_t offset, std::uint8_t& value) const noexcept {
    if (offset >= size_) return false;
    value = begin_[offset];
    return true;
  }
  bool PeekLe16At(std::size_t offset, std::uint16_t& value) const noexcept { return PeekAt<false>(offset, value); }
  bool PeekLe32At(std::size_t offset, std::uint32_t& value) const noexcept { return PeekAt<false>(offset, value); }
  bool PeekBe16At(std::size_t offset, std::uint16_t& value) const noexcept { return PeekAt<true>(offset, value); }
  bool PeekBe32At(std::size_t offset, std::uint32_t& value) const noexcept { return PeekAt<true>(offset, value); }

 private:
  template <class T>
  static T Load(const std::uint8_t* p, bool big_endian) noexcept {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::size_t shift = 8 * (big_endian ? sizeof(T) - 1 - i : i);
      value = static_cast<T>(value | static_cast<T>(static_cast<T>(p[i]) << shift));
    }
    return value;
  }
  template <bool kBigEndian, class T>
  bool ReadAs(T& value) noexcept {
    if (!Has(sizeof(T))) return false;
    value = Load<T>(begin_ + at_, kBigEndian);
    at_ += sizeof(T);
    return true;
  }
  template <bool kBigEndian, class T>
  bool PeekAt(std::size_t offset, T& value) const noexcept {
    if (offset > size_ || sizeof(T) > size_ - offset) return false;
    value = Load<T>(begin_ + offset, kBigEndian);
    return true;
  }

  const std::uint8_t* begin_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
};

}  // namespace zun
