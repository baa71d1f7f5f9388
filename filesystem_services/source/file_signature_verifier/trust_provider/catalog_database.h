// The catalog database in the platform's shape: one signed catalog per
// category, the file "<category>.cat" in the catalog directory
// (platform/trust/trust_settings.h). A category is a file name of letters,
// digits and "._-{}" not starting with "."; any other answers 87 before the
// directory is touched. A missing directory holds no catalog.
//
// Catalogs are read once per name, size and modification time (the process
// keeps what it read) and looked up in name order; a catalog that cannot be
// read is skipped with a level-300 line.
//
// Calls answer false (null) with the last error set (platform/errors):
// 87 a bad argument or a file that is no signed catalog, 2 a missing file,
// 3 a missing directory, 5 access denied, and what the file calls leave.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/guid.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun::filesystem_services::trust_provider {

// DRIVER_ACTION_VERIFY, the subsystem every context is opened for.
inline constexpr Guid kDriverActionVerify{
    0xF750E6C3, 0x38EE, 0x11D1, {0x85, 0xE5, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

struct CatalogAdmin;
struct CatalogContext;

struct CatalogInfo {
  std::uint32_t cbStruct = 524;
  char16_t wszCatalogFile[260] = {};
};

// Where the platform takes no window, the context takes the service locator
// whose tracer the skipped catalogs are written to (may be null: no lines).
// Another subsystem than kDriverActionVerify, or flags, answer 87.
bool CryptCATAdminAcquireContext(IServiceLocator* locator, CatalogAdmin** admin, const Guid* subsystem,
                                 std::uint32_t flags) noexcept;
bool CryptCATAdminReleaseContext(CatalogAdmin* admin, std::uint32_t flags) noexcept;

// Stores a copy of `catalogFile` as `category` (".cat" added when missing):
// a temporary copy in the directory, flushed, then renamed in place, so a
// reader meets the old catalog or the new one. Null and 87 when the file is
// no signed catalog; the directory is then unchanged.
CatalogContext* CryptCATAdminAddCatalog(CatalogAdmin* admin, const char16_t* catalogFile,
                                        const char16_t* category, std::uint32_t flags) noexcept;
bool CryptCATAdminRemoveCatalog(CatalogAdmin* admin, const char16_t* category, std::uint32_t flags) noexcept;

// The first catalog, in name order, that lists `hash` as a member's digest;
// null (last error 0) when none does. `previous` (may be null) is released
// when it holds a context, and cleared.
CatalogContext* CryptCATAdminEnumCatalogFromHash(CatalogAdmin* admin, const std::uint8_t* hash,
                                                 std::uint32_t size, std::uint32_t flags,
                                                 CatalogContext** previous) noexcept;
bool CryptCATAdminReleaseCatalogContext(CatalogAdmin* admin, CatalogContext* catalog, std::uint32_t flags) noexcept;
// The catalog's path; 122 when it does not fit.
bool CryptCATCatalogInfoFromContext(CatalogContext* catalog, CatalogInfo* info, std::uint32_t flags) noexcept;

// The file's catalog hash: the Authenticode SHA-1 of a PE image, cabinet or
// installer database, else the SHA-1 of the whole file. `*size` is the room
// at `hash` in, the digest's length out (122 with the length needed when
// there is too little). The file is read from its start; its position is
// left anywhere. The locator gives the hash calculators.
bool CryptCATAdminCalcHashFromFileHandle(IServiceLocator* locator, FileHandle* file, std::uint32_t* size,
                                         std::uint8_t* hash, std::uint32_t flags) noexcept;

// The member digest of `stream` for a catalog member of digest type
// `hashType` (1 SHA-1, 2 SHA-256): as above with that algorithm. 0, or the
// failure of the read or of a processor.
result_t CatalogHashOfStream(IServiceLocator* locator, IIO* stream, std::uint32_t hashType,
                             std::vector<std::uint8_t>& digest);

// The whole catalog file at `path` (at most 64 MiB); false with the last
// error set.
bool ReadCatalogBytes(const char16_t* path, std::vector<std::uint8_t>& bytes);

// The hash calculator of a hash type (1 SHA-1, 2 SHA-256, 5 MD5); 0 for
// another type.
clsid_t CalculatorOfHashType(std::uint32_t hashType) noexcept;

// Whether `category` may name a catalog (see above).
bool IsCatalogCategory(std::u16string_view category) noexcept;

}  // namespace zun::filesystem_services::trust_provider
