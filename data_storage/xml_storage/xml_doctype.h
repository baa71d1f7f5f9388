// The internal subset of a document's DOCTYPE declaration. The parser reads
// a DOCTYPE as an unknown node up to its first '>', so the first markup
// declaration of an internal subset ends it, and the "]>" after the subset
// stops the parser before the root element, without an error. The storage
// therefore blanks the subset before the parser reads the text: the
// declaration then reads as one unknown node and the root is reached. The
// declarations of the subset are not applied (the parser expands no entity
// of a DTD in any case); their text goes back into the parsed node, so that
// a document written back keeps them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class TiXmlDocument;

namespace zun::data_storage {

struct InternalSubset {
  std::size_t declaration = 0;  // offset of the declaration's '<'
  std::size_t open = 0;         // offset of its '['
  std::size_t close = 0;        // offset of its ']'; kUnclosed when the text ends first
  static constexpr std::size_t kUnclosed = static_cast<std::size_t>(-1);

  bool closed() const noexcept { return close != kUnclosed; }
};

// The internal subset of the DOCTYPE that the parser meets at the top level
// of `text` before the root element, or none. `text` as for
// FindNestingBeyond. The end of the subset is its first ']' outside a
// quoted literal, a comment and a processing instruction.
std::optional<InternalSubset> FindInternalSubset(const char* text);

// The bytes between the subset's '[' and ']' become blanks, but for line
// breaks, tabs and the bytes of multi-byte characters: none of those can
// end a construct, and kept, they leave the lines and columns that the
// parser counts for the text after the subset as they were.
void BlankInternalSubset(std::string& text, const InternalSubset& subset);

// Gives the DOCTYPE node that the parser read from `blanked` the text of
// `original` (the same document before the blanking) back.
void RestoreInternalSubset(TiXmlDocument& document, const std::string& blanked,
                           const char* original, const InternalSubset& subset);

}  // namespace zun::data_storage
