// File version information (class 0x4c090ac5): the version resource of a
// PE32, PE32+ or 16-bit NE executable read from a stream, without loading
// it. The loader reads the file's headers and resource tables through the
// stream, copies the version block and answers an object that keeps its own
// copy (the stream may go as soon as Load returns).
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/pod_vector.h"
#include "zun/rtl/string.h"

namespace zun {

// Major is the high half and minor the low half of the most significant
// version word; build and revision the halves of the least significant one.
struct FileVersionNumbers {
  std::uint16_t file_major, file_minor, file_build, file_revision;
  std::uint16_t product_major, product_minor, product_build, product_revision;
};

// "CompanyName", "ProductName", "FileVersion", "ProductVersion",
// "OriginalFilename".
struct FileVersionStrings {
  wstring_t company_name;
  wstring_t product_name;
  wstring_t file_version;
  wstring_t product_version;
  wstring_t original_filename;
};

struct IFileVersionInfo : IObject {
  static constexpr iid_t kIid = 0xa1efd1c4;
  // 0x8000004c when the block has no valid fixed information.
  virtual result_t GetFixedVersion(FileVersionNumbers* numbers) = 0;
  // Appends each (language << 16 | code page) of the translation table, in
  // block order; 0x8000004c without a table.
  virtual result_t GetTranslations(PodVector<std::uint32_t>* translations) = 0;
  // Fills the fields whose keys the translation's string table holds (the
  // others keep what they held); 0x8000004c when none was found.
  virtual result_t GetStrings(std::uint32_t translation, FileVersionStrings* strings) = 0;

 protected:
  ~IFileVersionInfo() = default;
};

struct IFileVersionInfoLoader : IObject {
  static constexpr iid_t kIid = 0x36515112;
  // The version information of the executable in `stream`. 0x80000046 for a
  // null stream; 0x8000005a no MZ header, no PE or NE header, no resource
  // directory or no NE version resource; 0x8000005b a header offset below
  // 64; 0x8000005c a short read, an unreadable version resource, a resource
  // tree that loops or goes deeper than its three levels, or version data
  // larger than the stream or than 16 MiB; 0x8000004c no version block; the
  // stream's own code when a seek or read fails.
  virtual result_t Load(IIO* stream, IFileVersionInfo** info) = 0;

 protected:
  ~IFileVersionInfoLoader() = default;
};

namespace class_ids {
inline constexpr clsid_t kFileVersionInfo = 0x4c090ac5;
}  // namespace class_ids

}  // namespace zun
