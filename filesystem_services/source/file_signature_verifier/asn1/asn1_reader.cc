/*
 * Walks BER/DER elements in a byte range without copying them, so the bytes must outlive the
 * reader. ReadElement parses one header through ReadTag and ReadLength, and leaves `position_` at
 * the content and `value_end_` just past it. Next jumps to `value_end_`, staying on the same
 * level, while GetChildren opens a second reader over the content. Any failure goes through Fail,
 * which parks the reader at the end of its range.
 */
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"

#include <limits>

namespace zun::filesystem_services::asn1 {
namespace {

constexpr std::uint8_t kHighTagNumber = 0x1F;
constexpr std::uint8_t kIndefiniteLength = 0x80;
constexpr std::uint32_t kMaxLengthOctets = 4;
// A tag number is accumulated from at most this many subsequent octets.
constexpr std::uint32_t kMaxTagOctets = 4;

}  // namespace

Asn1Reader::Asn1Reader(ByteView bytes) noexcept {
  if (bytes.empty()) return;
  begin_ = position_ = element_start_ = value_end_ = bytes.data();
  end_ = bytes.data() + bytes.size();
  // The result is dropped here; a failed first read shows only in the parked state Fail leaves
  // behind.
  ReadElement();
}

// With `position_` at `end_`, later calls to Next answer kNotReady, so a reader does not resume
// after a malformed element.
result_t Asn1Reader::Fail(result_t result, bool clear_tag) noexcept {
  if (clear_tag) tag_number_ = 0;
  position_ = value_end_ = end_;
  length_ = 0;
  return result;
}

ByteView Asn1Reader::element() const noexcept {
  if (!IsValid()) return {};
  return ByteView(element_start_, static_cast<std::size_t>(value_end_ - element_start_));
}

result_t Asn1Reader::Next() noexcept {
  if (begin_ == nullptr) return results::kInvalidState;
  if (position_ >= end_) return results::kNotReady;
  // Skips the content whole. After the last element this lands on `end_`, so ReadElement answers
  // kNotFound once and further calls give kNotReady.
  element_start_ = position_ = value_end_;
  return ReadElement();
}

result_t Asn1Reader::GetChildren(Asn1Reader& children) const noexcept {
  if (!IsValid()) return results::kInvalidState;
  // The output is reset before this reader's fields are copied, so `children` must not be this
  // same reader.
  children = Asn1Reader();
  children.begin_ = children.position_ = children.element_start_ = children.value_end_ = position_;
  children.end_ = value_end_;
  return children.ReadElement();
}

result_t Asn1Reader::GetContent(ByteView& content) const noexcept {
  if (!IsValid()) return results::kInvalidState;
  content = ByteView(position_, static_cast<std::size_t>(value_end_ - position_));
  return results::kOk;
}

result_t Asn1Reader::ReadElement() noexcept {
  if (position_ >= end_) return Fail(results::kNotFound);
  if (result_t r = ReadTag(); Failed(r)) return Fail(r);
  // An identifier with nothing after it: success, but no element to stand on.
  if (position_ >= end_) return Fail(results::kFalse);
  // A length with too many octets keeps the tag number readable; other length failures clear it.
  if (result_t r = ReadLength(); Failed(r)) return Fail(r, r != results::kNotSupported);
  // Checked before the addition, so `value_end_` cannot pass `end_`.
  if (length_ > remaining()) return Fail(results::kInvalidSize);
  value_end_ = position_ + length_;
  return results::kOk;
}

result_t Asn1Reader::ReadTag() noexcept {
  // Splits the octet into class, constructed bit and number: 0xA3 gives class 2, constructed,
  // number 3.
  const std::uint8_t identifier = *position_++;
  tag_class_ = identifier >> 6;
  constructed_ = ((identifier >> 5) & 1) != 0;
  tag_number_ = identifier & kHighTagNumber;
  if (tag_number_ != kHighTagNumber) return results::kOk;
  // High-tag-number form: seven bits per octet, most significant first, while
  // bit 8 is set.
  std::uint32_t number = 0, octets = 0;
  for (;;) {
    if (position_ >= end_) return results::kBufferTooSmall;
    const std::uint8_t octet = *position_++;
    // The octets 1F 81 01 give (1 << 7) | 1 = 129. Octets past the fourth are still consumed so
    // that the length is found, but the number is then reported as 0.
    if (++octets <= kMaxTagOctets) number = (number << 7) | (octet & 0x7F);
    if ((octet & 0x80) == 0) break;
  }
  tag_number_ = octets <= kMaxTagOctets ? number : 0;
  return results::kOk;
}

result_t Asn1Reader::ReadLength() noexcept {
  const std::uint8_t first = *position_;
  if (first < kIndefiniteLength) {
    length_ = first;
    ++position_;
    return results::kOk;
  }
  if (first == kIndefiniteLength) {
    std::size_t size = 0;
    // Measured from the element's start, because the function parses the header itself.
    if (result_t r = MeasureIndefiniteLength(element_start_, end_, size); Failed(r)) return r;
    const std::uint8_t* const content = position_ + 1;
    if (content >= end_) return results::kUnexpected;
    // The measurement walked this very header, so it ends past the content
    // start; a range beyond 4 GiB could still not say its length in 32 bits.
    const auto header = static_cast<std::size_t>(content - element_start_);
    if (size < header || size - header > std::numeric_limits<std::uint32_t>::max())
      return results::kUnexpected;
    // The length includes the closing 00 00: for 30 80 05 00 00 00 the size is 6 and the header 2,
    // leaving 4. A reader over the children therefore meets that pair as a last element with tag
    // 0.
    length_ = static_cast<std::uint32_t>(size - header);
    position_ = content;
    return results::kOk;
  }
  // The low seven bits count the length octets that follow, most significant first: 82 01 00 means
  // 256.
  const std::uint32_t octets = first & 0x7F;
  if (octets > kMaxLengthOctets) return results::kNotSupported;
  ++position_;
  std::uint32_t length = 0;
  for (std::uint32_t i = 0; i < octets; ++i) {
    if (position_ >= end_) return results::kBufferTooSmall;
    length = (length << 8) | *position_++;
  }
  // The long form needs its content to start inside the range, even when the
  // length is 0.
  if (position_ >= end_) return results::kBufferTooSmall;
  length_ = length;
  return results::kOk;
}

// Finds the full size of the element at `start`, header and closing octets included, and sets
// `size` only on success. Open indefinite lengths are counted in `depth` instead of by recursion,
// so deep nesting costs no stack.
result_t MeasureIndefiniteLength(const std::uint8_t* start, const std::uint8_t* end,
                                 std::size_t& size) noexcept {
  const auto total = static_cast<std::size_t>(end - start);
  std::size_t at = 0;
  std::uint32_t depth = 0;
  do {
    // Identifier (the high-tag-number form included) and first length octet.
    if (total - at < 2) return results::kUnexpected;
    const std::uint8_t identifier = start[at++];
    if ((identifier & kHighTagNumber) == kHighTagNumber) {
      for (;;) {
        if (at >= total) return results::kUnexpected;
        if ((start[at++] & 0x80) == 0) break;
      }
      if (at >= total) return results::kUnexpected;
    }
    const std::uint8_t first = start[at++];
    if (identifier == 0 && first == 0) {
      if (depth == 0) return results::kUnexpected;
      --depth;
      // In a do-while loop `continue` goes to the condition, so closing the outermost level ends
      // the walk here.
      continue;
    }
    if (first == kIndefiniteLength) {
      ++depth;
      continue;
    }
    // A definite element is skipped whole, so zero pairs inside its content are not taken for
    // closing octets.
    std::size_t length = first;
    if (first > kIndefiniteLength) {
      const std::uint32_t octets = first & 0x7F;
      if (octets > kMaxLengthOctets || total - at < octets) return results::kUnexpected;
      length = 0;
      for (std::uint32_t i = 0; i < octets; ++i) length = (length << 8) | start[at++];
    }
    // `at` never exceeds `total`, so the subtraction cannot wrap, and comparing this way avoids an
    // overflowing sum.
    if (length > total - at) return results::kUnexpected;
    at += length;
  } while (depth != 0);
  size = at;
  return results::kOk;
}

}  // namespace zun::filesystem_services::asn1
