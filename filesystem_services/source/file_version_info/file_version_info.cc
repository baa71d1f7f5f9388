/*
 * Turns an image stream into an object that answers version numbers, translations and strings.
 * Load has the version block read from the stream, checks the length the block claims and builds a
 * FileVersionInfo that keeps its own copy. The constructor decodes the fixed numbers once, while
 * translations and strings are looked up in the copy at each call. Lookups go through Query, which
 * pairs the bytes with the form they were read in.
 */
#include "filesystem_services/source/file_version_info/file_version_info.h"

#include <cstdio>

#include "filesystem_services/source/file_version_info/version_resource.h"
#include "platform/language/default_language.h"
#include "zun/rtl/byte_reader.h"
#include "zun/rtl/static_factory.h"

namespace zun::filesystem_services {
namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
// The constructor reads only the first 24 bytes of the structure, but a root value shorter than
// this is refused whole.
constexpr std::size_t kFixedSize = 52;

}  // namespace

FileVersionInfo::FileVersionInfo(IServiceLocator* locator, const std::vector<std::uint8_t>& block,
                                 platform::VersionBlockForm form)
    : ServiceObject(locator),
      block_(block.begin(), block.end(), StdAllocator<std::uint8_t>(allocator())),
      form_(form) {
  platform::VersionValue root;
  // Without a root value the object still comes into being: fixed_valid_ stays false,
  // GetFixedVersion answers kNotFound and the other getters make their own queries.
  if (!Query(u"\\", root)) return;
  // The signature and the structure's version, then the file's and the
  // product's numbers, most significant word first.
  ByteReader fixed(root.bytes);
  std::uint32_t signature = 0, file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  if (fixed.Has(kFixedSize) && fixed.ReadLe32(signature) && signature == kFixedSignature &&
      fixed.Skip(4) && fixed.ReadLe32(file_ms) && fixed.ReadLe32(file_ls) &&
      fixed.ReadLe32(product_ms) && fixed.ReadLe32(product_ls)) {
    // A file_ms of 0x00020005 gives 2 and 5: the shift takes the high word and the cast drops it.
    numbers_ = {static_cast<std::uint16_t>(file_ms >> 16),    static_cast<std::uint16_t>(file_ms),
                static_cast<std::uint16_t>(file_ls >> 16),    static_cast<std::uint16_t>(file_ls),
                static_cast<std::uint16_t>(product_ms >> 16), static_cast<std::uint16_t>(product_ms),
                static_cast<std::uint16_t>(product_ls >> 16), static_cast<std::uint16_t>(product_ls)};
    fixed_valid_ = true;
  }
}

bool FileVersionInfo::Query(std::u16string_view path, platform::VersionValue& value) const {
  return platform::VerQueryValue({block_.data(), block_.size()}, form_, path, value);
}

result_t FileVersionInfo::GetFixedVersion(FileVersionNumbers* numbers) noexcept {
  if (!numbers) return results::kInvalidArgument;
  if (!fixed_valid_) return results::kNotFound;
  *numbers = numbers_;
  return results::kOk;
}

result_t FileVersionInfo::GetTranslations(PodVector<std::uint32_t>* translations) noexcept {
  if (!translations) return results::kInvalidArgument;
  try {
    platform::VersionValue value;
    if (!Query(u"\\VarFileInfo\\Translation", value) || value.bytes.size() < 4)
      return results::kNotFound;
    ByteReader pairs(value.bytes);
    std::uint16_t language = 0, code_page = 0;
    // Pairs are appended behind what the vector already holds. The words 0x0409 and 0x04E4 become
    // 0x040904E4, the form GetStrings takes; an incomplete pair at the end is dropped.
    while (pairs.ReadLe16(language) && pairs.ReadLe16(code_page))
      translations->push_back(std::uint32_t{language} << 16 | code_page);
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t FileVersionInfo::GetStrings(std::uint32_t translation,
                                     FileVersionStrings* strings) noexcept {
  if (!strings) return results::kInvalidArgument;
  try {
    char prefix[64];
    // 0x040904B0 gives \StringFileInfo\040904b0\, 25 characters for any translation, so the buffer
    // suffices. They are all ASCII, which lets the next line widen them one by one.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation >> 16,
                  translation & 0xFFFF);
    const std::u16string base(prefix, prefix + std::char_traits<char>::length(prefix));
    struct Field {
      const char16_t* key;
      wstring_t FileVersionStrings::*member;
    };
    static constexpr Field kFields[] = {
        {u"CompanyName", &FileVersionStrings::company_name},
        {u"ProductName", &FileVersionStrings::product_name},
        {u"FileVersion", &FileVersionStrings::file_version},
        {u"ProductVersion", &FileVersionStrings::product_version},
        {u"OriginalFilename", &FileVersionStrings::original_filename},
    };
    bool any = false;
    for (const Field& field : kFields) {
      platform::VersionValue value;
      // A missing or empty string leaves the caller's member as it was, so a reused structure
      // keeps its older text there.
      if (!Query(base + field.key, value) || value.length == 0) continue;
      (strings->*field.member).assign(value.text.data(), value.text.size());
      any = true;
    }
    // One string found is enough for success.
    return any ? results::kOk : results::kNotFound;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t FileVersionInfoLoader::Load(IIO* stream, IFileVersionInfo** info) noexcept {
  if (!stream || !info) return results::kInvalidArgument;
  try {
    std::vector<std::uint8_t> block;
    platform::VersionBlockForm form = platform::VersionBlockForm::kWide;
    if (result_t r =
            ReadVersionResource(stream, platform::GetSystemDefaultLangID(), block, form);
        Failed(r))
      return r;
    // ReadVersionResource can succeed with an empty block. That case ends here, before the length
    // word is read.
    if (block.size() < 4) return results::kNotFound;
    const std::uint32_t length = block[0] | block[1] << 8;
    // The first word is the block's own length, and the buffer must hold twice that plus 4 bytes.
    // A buffer of 2048 bytes admits lengths up to 1022.
    if (2ull * length + 4 > block.size()) return results::kNotFound;
    FileVersionInfo* made = nullptr;
    // The caller's pointer is written only after this succeeds, so a failed Load leaves it alone.
    if (result_t r = CreateObject(locator(), &made, block, form); Failed(r)) return r;
    *info = made;
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t GetFileVersionInfoFactory(IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  *factory = StaticFactory<FileVersionInfoLoader>::Get();
  return results::kOk;
}

}  // namespace zun::filesystem_services
