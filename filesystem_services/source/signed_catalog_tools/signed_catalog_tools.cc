#include "filesystem_services/source/signed_catalog_tools/signed_catalog_tools.h"

#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_database.h"
#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services::signed_catalog_tools {
namespace {

namespace db = trust_provider;

constexpr char kSourceFile[] = "signed_catalog_tools_impl";

result_t LastFailure() noexcept { return ResultFromWin32Error(zun::platform::GetLastError()); }

}  // namespace

namespace platform {

result_t RegisterCatalog(const char16_t* catalogFileName, const char16_t* catalogCategory) noexcept {
  db::CatalogAdmin* admin = nullptr;
  if (!db::CryptCATAdminAcquireContext(nullptr, &admin, &db::kDriverActionVerify, 0)) return LastFailure();
  db::CatalogContext* catalog = db::CryptCATAdminAddCatalog(admin, catalogFileName, catalogCategory, 0);
  const result_t r = catalog != nullptr ? results::kOk : LastFailure();
  if (catalog != nullptr) db::CryptCATAdminReleaseCatalogContext(admin, catalog, 0);
  db::CryptCATAdminReleaseContext(admin, 0);
  return r;
}

result_t UnregisterCatalog(const char16_t* catalogCategory) noexcept {
  db::CatalogAdmin* admin = nullptr;
  if (!db::CryptCATAdminAcquireContext(nullptr, &admin, &db::kDriverActionVerify, 0)) return LastFailure();
  const result_t r = db::CryptCATAdminRemoveCatalog(admin, catalogCategory, 0) ? results::kOk : LastFailure();
  db::CryptCATAdminReleaseContext(admin, 0);
  return r;
}

}  // namespace platform

result_t SignedCatalogTools::RegisterCatalog(const char16_t* catalogFileName,
                                             const char16_t* catalogCategory) noexcept {
  ZUN_INTERNAL_CHECK(catalogFileName != nullptr && catalogCategory != nullptr);
  const result_t r = platform::RegisterCatalog(catalogFileName, catalogCategory);
  if (Failed(r)) {
    TraceCheckFailure(tracer(), kSourceFile, 31,
                      "filesystem_services::signed_catalog_tools::platform::RegisterCatalog(catalogFileName, "
                      "catalogCategory)",
                      r, nullptr);
    return r;
  }
  return results::kOk;
}

result_t SignedCatalogTools::UnregisterCatalog(const char16_t* catalogCategory) noexcept {
  ZUN_INTERNAL_CHECK(catalogCategory != nullptr);
  const result_t r = platform::UnregisterCatalog(catalogCategory);
  if (Failed(r)) {
    TraceCheckFailure(tracer(), kSourceFile, 39,
                      "filesystem_services::signed_catalog_tools::platform::UnregisterCatalog(catalogCategory)", r,
                      nullptr);
    return r;
  }
  return results::kOk;
}

result_t GetSignedCatalogToolsFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<SignedCatalogTools>(class_id, factory);
}

}  // namespace zun::filesystem_services::signed_catalog_tools
