// SignedCatalogTools (class 0x21c4b792, ISignedCatalogTools) on the catalog
// database beside the trust provider.
#pragma once

#include "zun/file_signature/signed_catalog_tools.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services::signed_catalog_tools {

namespace platform {
// The database calls, each with its own administration context: 0 or the
// mapped last error.
result_t RegisterCatalog(const char16_t* catalogFileName, const char16_t* catalogCategory) noexcept;
result_t UnregisterCatalog(const char16_t* catalogCategory) noexcept;
}  // namespace platform

class SignedCatalogTools final : public ServiceObject<SignedCatalogTools, ISignedCatalogTools> {
 public:
  static constexpr clsid_t kClassId = class_ids::kSignedCatalogTools;

  explicit SignedCatalogTools(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t RegisterCatalog(const char16_t* catalogFileName, const char16_t* catalogCategory) noexcept override;
  result_t UnregisterCatalog(const char16_t* catalogCategory) noexcept override;
};

// 0 and the class's static factory for 0x21c4b792, 0x80000043 and null for
// any other id.
result_t GetSignedCatalogToolsFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services::signed_catalog_tools
