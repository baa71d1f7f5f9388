#include "zun/rtl/byte_reader.h"

#include <cstring>

namespace zun {

bool ByteReader::ReadBytes(std::size_t count, std::span<const std::uint8_t>& view) noexcept {
  if (!Has(count)) return false;
  view = {begin_ + at_, count};
  at_ += count;
  return true;
}

bool ByteReader::ReadBytes(void* destination, std::size_t count) noexcept {
  if (!Has(count)) return false;
  if (count != 0) std::memcpy(destination, begin_ + at_, count);
  at_ += count;
  return true;
}

bool ByteReader::ReadSub(std::size_t count, ByteReader& sub) noexcept {
  if (!Sub(at_, count, sub)) return false;
  at_ += count;
  return true;
}

bool ByteReader::Sub(std::size_t offset, std::size_t count, ByteReader& sub) const noexcept {
  if (offset > size_ || count > size_ - offset) return false;
  sub = ByteReader(begin_ + offset, count);
  return true;
}

}  // namespace zun
