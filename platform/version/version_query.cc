#include "platform/version/version_query.h"

#include <algorithm>
#include <optional>

namespace zun::platform {
namespace {

std::uint16_t Load16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// One node of the tree, at [begin, end) of the block.
struct Node {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::u16string key;
  std::size_t value = 0;       // offset of the value
  std::size_t value_size = 0;  // its bytes, within the node
  std::uint16_t value_length = 0;
  bool text = false;
  std::size_t children = 0;  // offset of the first child
};

// Reads the node at `at`, which must lie within [at, limit).
std::optional<Node> ReadNode(std::span<const std::uint8_t> b, VersionBlockForm form,
                             std::size_t at, std::size_t limit) {
  const std::size_t header = form == VersionBlockForm::kWide ? 6 : 4;
  if (limit > b.size() || at + header > limit) return std::nullopt;
  Node n;
  n.begin = at;
  const std::uint16_t length = Load16(b, at);
  if (length < header || at + length > limit) return std::nullopt;
  n.end = at + length;
  n.value_length = Load16(b, at + 2);
  if (form == VersionBlockForm::kWide) n.text = Load16(b, at + 4) == 1;
  std::size_t p = at + header;
  if (form == VersionBlockForm::kWide) {
    for (;; p += 2) {
      if (p + 2 > n.end) return std::nullopt;
      const char16_t c = Load16(b, p);
      if (c == 0) break;
      n.key.push_back(c);
    }
    p += 2;
  } else {
    for (;; ++p) {
      if (p >= n.end) return std::nullopt;
      if (b[p] == 0) break;
      n.key.push_back(b[p]);
    }
    ++p;
  }
  n.value = std::min(Align4(p), n.end);
  const std::size_t claimed =
      (form == VersionBlockForm::kWide && n.text) ? std::size_t{n.value_length} * 2 : n.value_length;
  n.value_size = std::min(claimed, n.end - n.value);
  n.children = std::min(Align4(n.value + n.value_size), n.end);
  return n;
}

bool KeyEquals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace

bool VerQueryValue(std::span<const std::uint8_t> block, VersionBlockForm form,
                   std::u16string_view path, VersionValue& out) {
  auto node = ReadNode(block, form, 0, block.size());
  if (!node) return false;
  std::size_t pos = 0;
  int depth = 0;
  bool under_strings = false;  // the narrow form has no type word: text lies below StringFileInfo
  while (pos < path.size()) {
    if (path[pos] == u'\\') {
      ++pos;
      continue;
    }
    const std::size_t next = std::min(path.find(u'\\', pos), path.size());
    const std::u16string_view name = path.substr(pos, next - pos);
    pos = next;
    std::optional<Node> found;
    for (std::size_t at = node->children; at < node->end;) {
      auto child = ReadNode(block, form, at, node->end);
      if (!child) break;
      if (KeyEquals(child->key, name)) {
        found = std::move(child);
        break;
      }
      at = Align4(child->end);
    }
    if (!found) return false;
    if (depth++ == 0) under_strings = KeyEquals(name, u"StringFileInfo");
    node = std::move(found);
  }
  out.bytes = block.subspan(node->value, node->value_size);
  out.text.clear();
  const bool text = form == VersionBlockForm::kWide ? node->text : under_strings && depth == 3;
  if (text && form == VersionBlockForm::kWide) {
    for (std::size_t i = 0; i + 1 < out.bytes.size(); i += 2) {
      const char16_t c = Load16(out.bytes, i);
      if (c == 0) break;
      out.text.push_back(c);
    }
    out.length = node->value_length;
  } else if (text) {
    for (std::uint8_t c : out.bytes) {
      if (c == 0) break;
      out.text.push_back(c);
    }
    out.length = node->value_length;
  } else {
    out.length = static_cast<std::uint32_t>(node->value_size);
  }
  return true;
}

}  // namespace zun::platform
