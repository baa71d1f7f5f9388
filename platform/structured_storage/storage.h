// The platform's structured-storage calls, read-only, on the compound-file
// reader (compound_file.h): a storage opened over an ILockBytes-shaped
// source, its element enumeration, sub-storages and streams. Results are
// HRESULTs as the platform's are; the reader's failure kinds map to
// STG_E_DOCFILECORRUPT (corrupt, limit), STG_E_READFAULT (read error) and
// STG_E_INVALIDPARAMETER (out of range). Objects are reference counted; a
// storage keeps the opened file alive, the ILockBytes must outlive them all.
#pragma once

#include <cstdint>

#include "platform/structured_storage/compound_file.h"
#include "zun/rtl/guid.h"

namespace zun::platform {

using hresult_t = std::int32_t;

inline constexpr hresult_t kStgEFileNotFound = static_cast<hresult_t>(0x80030002);
inline constexpr hresult_t kStgESeekError = static_cast<hresult_t>(0x80030019);
inline constexpr hresult_t kStgEReadFault = static_cast<hresult_t>(0x8003001E);
inline constexpr hresult_t kStgEInvalidParameter = static_cast<hresult_t>(0x80030057);
inline constexpr hresult_t kStgEInvalidFlag = static_cast<hresult_t>(0x800300FF);
inline constexpr hresult_t kStgEDocfileCorrupt = static_cast<hresult_t>(0x80030109);
inline constexpr hresult_t kENotImpl = static_cast<hresult_t>(0x80004001);
inline constexpr hresult_t kENoInterface = static_cast<hresult_t>(0x80004002);
inline constexpr hresult_t kEInvalidArg = static_cast<hresult_t>(0x80070057);
inline constexpr hresult_t kEUnexpected = static_cast<hresult_t>(0x8000FFFF);
inline constexpr hresult_t kSFalse = 1;

inline constexpr std::uint32_t kStgmRead = 0x0;
inline constexpr std::uint32_t kStgmShareExclusive = 0x10;
inline constexpr std::uint32_t kStatFlagNoName = 1;
inline constexpr std::uint32_t kStgTyStorage = 1;
inline constexpr std::uint32_t kStgTyStream = 2;
inline constexpr std::uint32_t kStgTyLockBytes = 3;

// 0000000a-0000-0000-c000-000000000046
inline constexpr Guid kIidILockBytes = {0x0000000a, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

struct STATSTG {
  char16_t* pwcsName = nullptr;  // freed with CoTaskMemFree
  std::uint32_t type = 0;
  std::uint64_t cbSize = 0;
  std::uint64_t mtime = 0, ctime = 0, atime = 0;
  std::uint32_t grfMode = 0;
  std::uint32_t grfLocksSupported = 0;
  Guid clsid{};
  std::uint32_t grfStateBits = 0;
  std::uint32_t reserved = 0;
};

struct ILockBytes {
  virtual hresult_t QueryInterface(const Guid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual hresult_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count,
                           std::uint32_t* read) = 0;
  virtual hresult_t WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t count,
                            std::uint32_t* written) = 0;
  virtual hresult_t Flush() = 0;
  virtual hresult_t SetSize(std::uint64_t size) = 0;
  virtual hresult_t LockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type) = 0;
  virtual hresult_t UnlockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type) = 0;
  virtual hresult_t Stat(STATSTG* stat, std::uint32_t flag) = 0;

 protected:
  ~ILockBytes() = default;
};

struct IStream {
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  // From the current position; S_OK with fewer bytes (0 at the end).
  virtual hresult_t Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
  virtual hresult_t Stat(STATSTG* stat, std::uint32_t flag) = 0;

 protected:
  ~IStream() = default;
};

struct IEnumSTATSTG {
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  // Up to `count` entries; S_OK when all were fetched, S_FALSE when fewer.
  virtual hresult_t Next(std::uint32_t count, STATSTG* out, std::uint32_t* fetched) = 0;

 protected:
  ~IEnumSTATSTG() = default;
};

struct IStorage {
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual hresult_t EnumElements(std::uint32_t reserved1, void* reserved2, std::uint32_t reserved3,
                                 IEnumSTATSTG** out) = 0;
  // By name: an exact match first, then one equal ignoring case.
  // STG_E_FILENOTFOUND when there is no element of that name and type.
  virtual hresult_t OpenStream(const char16_t* name, void* reserved1, std::uint32_t mode,
                               std::uint32_t reserved2, IStream** out) = 0;
  virtual hresult_t OpenStorage(const char16_t* name, IStorage* priority, std::uint32_t mode,
                                char16_t** exclude, std::uint32_t reserved, IStorage** out) = 0;
  virtual hresult_t Stat(STATSTG* stat, std::uint32_t flag) = 0;

 protected:
  ~IStorage() = default;
};

// Opens the compound file that `bytes` holds (its size from Stat, its bytes
// from ReadAt). Only read access is given: a mode asking to write, create
// or convert answers STG_E_INVALIDFLAG.
hresult_t StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, std::uint32_t mode,
                                     char16_t** exclude, std::uint32_t reserved, IStorage** out);

void* CoTaskMemAlloc(std::size_t size) noexcept;
void CoTaskMemFree(void* block) noexcept;

hresult_t HresultFromStorageFailure(StorageFailure failure) noexcept;

}  // namespace zun::platform
