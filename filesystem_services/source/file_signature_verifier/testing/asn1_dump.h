// What `openssl asn1parse` shows of DER bytes, as a tree: the tests' view of
// a structure that does not come from the reader under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zun::filesystem_services::testing {

struct Asn1DumpNode {
  std::size_t offset = 0;  // of the identifier octet
  std::size_t header = 0;  // identifier and length octets
  std::size_t length = 0;  // content octets
  bool constructed = false;
  std::string type;   // "SEQUENCE", "OBJECT", "cont [ 0 ]", ...
  std::string value;  // the text after the type's colon, if any ("sha256", "01", ...)
  std::vector<Asn1DumpNode> children;

  std::size_t content() const { return offset + header; }
  std::size_t end() const { return offset + header + length; }
  // The child at `index`; throws std::out_of_range.
  const Asn1DumpNode& operator[](std::size_t index) const { return children.at(index); }
};

// The tree of the DER at `bytes` (the first element and its descendants).
// Throws std::runtime_error when openssl cannot parse it.
Asn1DumpNode DumpAsn1(const std::vector<std::uint8_t>& bytes);

}  // namespace zun::filesystem_services::testing
