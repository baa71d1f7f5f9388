// Media files that no Debian tool writes, laid out byte by byte for the
// recognizer's tests: plain, placeable and enhanced metafiles (" EMF" or
// "EPSF") with records of given sizes, and RIFF files of any form type.
// Every header field can be set, so a test can break one at a time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zun::tools {

using MediaBytes = std::vector<std::uint8_t>;

// The 18-byte metafile header (sizes in 16-bit words).
struct MetafileHeader {
  std::uint16_t type = 1;
  std::uint16_t headerWords = 9;
  std::uint16_t version = 0x0300;
  std::uint32_t fileWords = 100;
  std::uint16_t objects = 2;
  std::uint32_t largestRecordWords = 20;
  std::uint16_t parameters = 0;
};

// The header, padded to its header size, then one record per size (in
// words; a size below 3 leaves the record its 6-byte header only).
MediaBytes PlainMetafile(const MetafileHeader& header, const std::vector<std::uint32_t>& record_words = {5, 3});

// The 22-byte placeable header (key 0x9AC6CDD7) before `plain`.
MediaBytes PlaceableMetafile(std::uint16_t handle, std::uint32_t reserved, const MediaBytes& plain);

// The 88-byte enhanced header record, padded to its record size when that
// is below 4096, then records of the sizes given (in bytes).
struct EnhancedMetafileHeader {
  std::uint32_t type = 1;
  std::uint32_t size = 108;
  std::uint32_t signature = 0x464D4520;  // " EMF"; "EPSF" is 0x46535045
  std::uint32_t fileSize = 200;
  std::uint32_t records = 3;
};
MediaBytes EnhancedMetafile(const EnhancedMetafileHeader& header,
                            const std::vector<std::uint32_t>& record_sizes = {20, 20});

// "RIFF", a size, the form type and a first chunk of 16 bytes.
MediaBytes RiffFile(std::string_view form, std::string_view first_chunk);

}  // namespace zun::tools
