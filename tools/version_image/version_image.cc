#include "tools/version_image/version_image.h"

namespace zun::tools {
namespace {

// The children of a node, each on a 4-byte boundary, and the node's length
// in its first word.
void FinishNode(Bytes& b, const std::vector<Bytes>& children) {
  for (const Bytes& c : children) {
    Pad4(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  Set16(b, 0, static_cast<std::uint16_t>(b.size()));
}

}  // namespace

void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

Bytes NarrowNode(const std::string& key, const Bytes& value, const std::vector<Bytes>& children) {
  Bytes b;
  Put16(b, 0);
  Put16(b, static_cast<std::uint16_t>(value.size()));
  b.insert(b.end(), key.begin(), key.end());
  b.push_back(0);
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  FinishNode(b, children);
  return b;
}

Bytes WideText(const std::string& s) {
  Bytes b;
  for (char c : s) Put16(b, static_cast<std::uint8_t>(c));
  Put16(b, 0);
  return b;
}

Bytes WideNode(const std::string& key, const Bytes& value, bool text,
               const std::vector<Bytes>& children) {
  Bytes b;
  Put16(b, 0);
  Put16(b, static_cast<std::uint16_t>(text ? value.size() / 2 : value.size()));
  Put16(b, text ? 1 : 0);
  const Bytes wide_key = WideText(key);
  b.insert(b.end(), wide_key.begin(), wide_key.end());
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  FinishNode(b, children);
  return b;
}

Bytes FixedInfo(std::uint16_t major, std::uint16_t minor, std::uint16_t build) {
  Bytes fixed(52, 0);
  Set32(fixed, 0, 0xFEEF04BD);
  Set32(fixed, 4, 0x00010000);
  Set32(fixed, 8, static_cast<std::uint32_t>(major) << 16 | minor);
  Set32(fixed, 12, build);
  return fixed;
}

Bytes NeBlock() {
  const Bytes strings = NarrowNode(
      "StringFileInfo", {},
      {NarrowNode("040904E4", {},
                  {NarrowNode("CompanyName", Text("Old Soft"), {}),
                   NarrowNode("FileVersion", Text("3.10.103"), {})})});
  const Bytes translation = NarrowNode("Translation", {0x09, 0x04, 0xE4, 0x04}, {});
  return NarrowNode("VS_VERSION_INFO", FixedInfo(3, 1, 103),
                    {strings, NarrowNode("VarFileInfo", {}, {translation})});
}

Bytes PeBlock() {
  const Bytes strings = WideNode(
      "StringFileInfo", {}, true,
      {WideNode("040904B0", {}, true,
                {WideNode("CompanyName", WideText("Wide Soft"), true, {}),
                 WideNode("FileVersion", WideText("2.5.7"), true, {})})});
  const Bytes translation = WideNode("Translation", {0x09, 0x04, 0xB0, 0x04}, false, {});
  return WideNode("VS_VERSION_INFO", FixedInfo(2, 5, 7), false,
                  {strings, WideNode("VarFileInfo", {}, true, {translation})});
}

Bytes NeImage(const Bytes& block, std::uint16_t shift) {
  Bytes b(64, 0);
  Set16(b, 0, 0x5A4D);
  Set32(b, 60, 64);
  Bytes ne(64, 0);
  Set16(ne, 0, 0x454E);
  Set16(ne, 36, 64);  // resource table right after the header
  b.insert(b.end(), ne.begin(), ne.end());
  Bytes table;
  Put16(table, shift);
  Put16(table, 0x8003);  // an icon first
  Put16(table, 1);
  Put32(table, 0);
  Put16(table, 1), Put16(table, 1), Put16(table, 0), Put16(table, 0x8001), Put32(table, 0);
  Put16(table, 0x8010);  // the version resource
  Put16(table, 1);
  Put32(table, 0);
  const std::size_t data_at = 512;
  Put16(table, static_cast<std::uint16_t>(data_at >> shift));
  Put16(table, static_cast<std::uint16_t>((block.size() + (1u << shift) - 1) >> shift));
  Put16(table, 0), Put16(table, 0x8001), Put32(table, 0);
  Put16(table, 0);
  b.insert(b.end(), table.begin(), table.end());
  b.resize(data_at, 0);
  b.insert(b.end(), block.begin(), block.end());
  b.resize(b.size() + 64, 0);
  return b;
}

Bytes PeImage(const Bytes& resources) {
  Bytes b(0x200, 0);
  Set16(b, 0, 0x5A4D);
  Set32(b, 60, 64);
  Set32(b, 64, 0x00004550);
  Set16(b, 64 + 4 + 2, 1);     // one section
  Set16(b, 64 + 4 + 16, 224);  // PE32 optional header
  Set16(b, 64 + 24, 0x10B);
  Set32(b, 64 + 136, 0x1000);
  Set32(b, 64 + 140, static_cast<std::uint32_t>(resources.size()));
  const std::size_t section = 64 + 24 + 224;
  Set32(b, section + 8, 0x1000);
  Set32(b, section + 12, 0x1000);
  Set32(b, section + 16, 0x1000);
  Set32(b, section + 20, 0x200);
  b.insert(b.end(), resources.begin(), resources.end());
  b.resize(0x200 + 0x1000, 0);
  return b;
}

Bytes Directory(std::uint32_t id, std::uint32_t offset) {
  Bytes b(12, 0);
  Put16(b, 0);
  Put16(b, 1);
  Put32(b, id);
  Put32(b, offset);
  return b;
}

Bytes PeVersionImage(const Bytes& block) {
  // Type, name and language directories of 24 bytes each, then the data
  // entry, then the block.
  Bytes r = Directory(16, 0x80000000u | 24);
  const Bytes name = Directory(1, 0x80000000u | 48);
  r.insert(r.end(), name.begin(), name.end());
  const Bytes language = Directory(0x0409, 72);
  r.insert(r.end(), language.begin(), language.end());
  Put32(r, 0x1000 + 88), Put32(r, static_cast<std::uint32_t>(block.size())), Put32(r, 0),
      Put32(r, 0);
  r.insert(r.end(), block.begin(), block.end());
  return PeImage(r);
}

}  // namespace zun::tools
