#include "tools/media_fixtures/media_fixtures.h"

namespace zun::tools {
namespace {

void Le16(MediaBytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(MediaBytes& b, std::uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
void Zeros(MediaBytes& b, std::size_t n) { b.insert(b.end(), n, 0); }
void Text(MediaBytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

}  // namespace

MediaBytes PlainMetafile(const MetafileHeader& h, const std::vector<std::uint32_t>& record_words) {
  MediaBytes b;
  Le16(b, h.type);
  Le16(b, h.headerWords);
  Le16(b, h.version);
  Le32(b, h.fileWords);
  Le16(b, h.objects);
  Le32(b, h.largestRecordWords);
  Le16(b, h.parameters);
  if (h.headerWords * 2u > 18) Zeros(b, h.headerWords * 2u - 18);
  for (std::uint32_t words : record_words) {
    Le32(b, words);
    Le16(b, 0x0103);  // SetMapMode
    if (words >= 3) Zeros(b, words * 2 - 6);
  }
  return b;
}

MediaBytes PlaceableMetafile(std::uint16_t handle, std::uint32_t reserved, const MediaBytes& plain) {
  MediaBytes b;
  Le32(b, 0x9AC6CDD7);
  Le16(b, handle);
  Zeros(b, 8);      // bounding box
  Le16(b, 1440);    // units per inch
  Le32(b, reserved);
  Le16(b, 0);       // checksum
  b.insert(b.end(), plain.begin(), plain.end());
  return b;
}

MediaBytes EnhancedMetafile(const EnhancedMetafileHeader& h, const std::vector<std::uint32_t>& record_sizes) {
  MediaBytes b;
  Le32(b, h.type);
  Le32(b, h.size);
  Zeros(b, 32);  // bounds, frame
  Le32(b, h.signature);
  Le32(b, 0x10000);  // version
  Le32(b, h.fileSize);
  Le32(b, h.records);
  Zeros(b, 32);  // handles, reserved, description, palette, device sizes
  if (h.size > 88 && h.size < 4096) Zeros(b, h.size - 88);
  for (std::uint32_t size : record_sizes) {
    Le32(b, 0x27);  // SetBkMode
    Le32(b, size);
    if (size >= 8) Zeros(b, size - 8);
  }
  return b;
}

MediaBytes RiffFile(std::string_view form, std::string_view first_chunk) {
  MediaBytes b;
  Text(b, "RIFF");
  Le32(b, 100);
  Text(b, form);
  Text(b, first_chunk);
  Le32(b, 16);
  Zeros(b, 16);
  return b;
}

}  // namespace zun::tools
