// Asn1Reader: a cursor over BER/DER elements inside a byte range the caller
// owns. It stands on one element at a time, moves to the element's children
// (a reader bounded by the element's content) and to its next sibling, hands
// out content octets as views and converts primitive universal values into a
// variant. It owns nothing and copies nothing but the values it converts, so it
// is valid only while the caller's buffer lives.
//
// Every octet is compared with the end of the range before it is read, and
// every length with what remains of the range before a pointer is formed, so
// no input makes a reader look outside its range; a child can never read past
// its parent.
//
// Result codes:
//   0x8000006a  detached reader, or (GetChildren, GetContent, GetValue) one
//               that does not stand on an element
//   0x80000063  Next on a reader already at the end of its range
//   0x8000004c  no further element in the range
//   1           the identifier octet is the last octet of the range (success
//               code; the reader is left invalid)
//   0x80000044  high-tag-number or long-form length octets run past the range,
//               or long-form content would start at the end of the range
//   0x80000042  long-form length of more than four octets; GetValue of a
//               non-universal or unsupported universal tag, of a bad segment of
//               a constructed OCTET STRING, of an OID subidentifier longer than
//               four octets
//   0x80000043  GetValue of a constructed string or time
//   0x8000005c  content would run past the range; BOOLEAN length not 1,
//               INTEGER length 0, NULL length not 0
//   0x80000040  malformed indefinite-length element
//   0x80000044 / 0x80000046  time text too short / malformed (asn1_time.h)
// A header that cannot be read leaves the reader invalid; its tag number is
// then 0 except after a long-form length of more than four octets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_tags.h"
#include "zun/rtl/result.h"

namespace zun {
class Variant;
}

namespace zun::filesystem_services::asn1 {

// Bytes of the caller's buffer, not copied.
using ByteView = std::span<const std::uint8_t>;

class Asn1Reader {
 public:
  // Detached: stands on nothing; Next answers 0x8000006a.
  Asn1Reader() noexcept = default;

  // Attached to `bytes` and standing on its first element. An empty range
  // leaves the reader detached; a first header that cannot be read leaves it
  // attached but invalid (at the end of its range).
  explicit Asn1Reader(ByteView bytes) noexcept;

  // Attached, inside the range, and not on an end-of-contents marker
  // (universal tag 0), on which a child walk of the indefinite form ends.
  bool IsValid() const noexcept {
    return begin_ != nullptr && position_ < end_ &&
           !(tag_class_ == tag_class::Universal && tag_number_ == universal_tag::EndOfContents);
  }

  // The tag class and number equal these (the constructed bit is not compared).
  bool IsType(std::uint32_t tag_class, std::uint32_t tag_number) const noexcept {
    return tag_class_ == tag_class && tag_number_ == tag_number;
  }

  // Moves to the element after the current one and reads its header.
  result_t Next() noexcept;

  // `children` becomes a reader over this element's content, standing on its
  // first element (the result is that of reading its header). This reader
  // must be valid.
  result_t GetChildren(Asn1Reader& children) const noexcept;

  // The content octets of this element, without identifier and length octets.
  result_t GetContent(ByteView& content) const noexcept;

  // Converts this element (universal class) into `value`, replacing what it
  // held; on failure `value` is left as it was. Throws BadAllocation when
  // memory runs out, TimeSystemError when a time's fields have no instant
  // ("Cannot convert system time to file time") or the time zone cannot be
  // read ("Cannot get timezone information").
  result_t GetValue(Variant& value) const;

  std::uint32_t tag_class() const noexcept { return tag_class_; }
  std::uint32_t tag_number() const noexcept { return tag_number_; }
  bool constructed() const noexcept { return constructed_; }
  // Content octets; for the indefinite form the end-of-contents octets count.
  std::uint32_t length() const noexcept { return length_; }
  // The whole current element, from its identifier octet to its last content
  // octet; empty when the reader is not valid.
  ByteView element() const noexcept;

 private:
  result_t ReadElement() noexcept;
  result_t ReadTag() noexcept;
  result_t ReadLength() noexcept;
  // Leaves the reader at the end of its range, standing on nothing.
  result_t Fail(result_t result, bool clear_tag = true) noexcept;
  std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - position_); }

  result_t ReadOctetStringSegments(Variant& value) const;

  const std::uint8_t* begin_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  const std::uint8_t* position_ = nullptr;
  const std::uint8_t* element_start_ = nullptr;
  const std::uint8_t* value_end_ = nullptr;
  std::uint32_t tag_class_ = tag_class::Universal;
  std::uint32_t tag_number_ = 0;
  bool constructed_ = false;
  std::uint32_t length_ = 0;
};

// The size of the indefinite-length element at `start` (its identifier octet)
// up to and including the end-of-contents octets that close it, reading
// nothing at or past `end`; 0x80000040 when it is malformed (an overrun, an
// unbalanced end-of-contents, a length field of more than four octets).
result_t MeasureIndefiniteLength(const std::uint8_t* start, const std::uint8_t* end,
                                 std::size_t& size) noexcept;

}  // namespace zun::filesystem_services::asn1
