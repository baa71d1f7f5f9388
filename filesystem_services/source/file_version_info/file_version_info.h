// FileVersionInfoLoader (class 0x4c090ac5) and the FileVersionInfo it
// answers: zun/file_services/file_version_info.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/version/version_query.h"
#include "zun/file_services/file_version_info.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"

namespace zun::filesystem_services {

class FileVersionInfo final : public ServiceObject<FileVersionInfo, IFileVersionInfo> {
 public:
  // Keeps a copy of `block`, which the loader has checked.
  FileVersionInfo(IServiceLocator* locator, const std::vector<std::uint8_t>& block,
                  platform::VersionBlockForm form);

  result_t GetFixedVersion(FileVersionNumbers* numbers) noexcept override;
  result_t GetTranslations(PodVector<std::uint32_t>* translations) noexcept override;
  result_t GetStrings(std::uint32_t translation, FileVersionStrings* strings) noexcept override;

 private:
  bool Query(std::u16string_view path, platform::VersionValue& value) const;

  std::vector<std::uint8_t, StdAllocator<std::uint8_t>> block_;
  platform::VersionBlockForm form_;
  FileVersionNumbers numbers_{};
  bool fixed_valid_ = false;
};

class FileVersionInfoLoader final
    : public ServiceObject<FileVersionInfoLoader, IFileVersionInfoLoader> {
 public:
  static constexpr clsid_t kClassId = class_ids::kFileVersionInfo;

  explicit FileVersionInfoLoader(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t Load(IIO* stream, IFileVersionInfo** info) noexcept override;
};

// The class's static factory; the module's dispatch compares the id.
result_t GetFileVersionInfoFactory(IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
