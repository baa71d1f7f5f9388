// PackedIoFactory (class 0xf8a6f064, IPackedIoFactory): packed containers
// opened as read-only memory streams.
#pragma once

#include "zun/file_services/packed_io.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services {

class PackedIoFactory final : public ServiceObject<PackedIoFactory, IPackedIoFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPackedIoFactory;

  explicit PackedIoFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t OpenFile(const char16_t* path, std::uint32_t access, std::uint32_t creation,
                    IIO** io) noexcept override;
  result_t OpenFileOrPlain(const char16_t* path, std::uint32_t access, std::uint32_t creation,
                           IIO** io) noexcept override;
  result_t OpenStream(IIO* stream, IIO** io) noexcept override;
};

// 0 and the class's static factory for 0xf8a6f064; 0x80000043 and null for
// any other id.
result_t GetPackedIoFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
