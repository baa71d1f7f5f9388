// SharedFileAccessor (ISharedFileAccessor) over one shared file set, and
// the factory that makes them (class 0xcfe29d72).
#pragma once

#include "filesystem_services/source/shared_file_accessor/shared_file_set.h"
#include "zun/file_services/shared_file_accessor.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services {

class SharedFileAccessor final : public ServiceObject<SharedFileAccessor, ISharedFileAccessor> {
 public:
  SharedFileAccessor(IServiceLocator* locator, std::u16string path, std::uint32_t lock_timeout_ms);

  result_t GetFileName(wstring_t* name) noexcept override;
  result_t Read(PodVector<std::uint8_t>* data, std::uint32_t* version) noexcept override;
  result_t Write(const PodVector<std::uint8_t>* data, std::uint32_t expected_version) noexcept override;
  result_t Subscribe(ISharedFileSubscriber* subscriber) noexcept override;
  result_t Unsubscribe(ISharedFileSubscriber* subscriber) noexcept override;

 private:
  SharedFileSet files_;
};

class SharedFileAccessorFactory final
    : public ServiceObject<SharedFileAccessorFactory, ISharedFileAccessorFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kSharedFileAccessorFactory;

  explicit SharedFileAccessorFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateAccessor(const char16_t* path, std::uint32_t lock_timeout_ms,
                          ISharedFileAccessor** accessor) noexcept override;
};

// 0 and the class's static factory for 0xcfe29d72; 0x80000043 and null for
// any other id.
result_t GetSharedFileAccessorFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
