// The registry storage: one registry key as a storage node. Child nodes are
// the key's subkeys, values are its registry values; every operation goes to
// the registry at once, so Flush has nothing to do.
//
// Paths name a root and a subkey path below it: "hkcu\Software\Zun",
// "\HKEY_LOCAL_MACHINE\Software". One leading backslash is skipped; the root
// (hklm, hkcu, hkcr, hku, hkpd, hkcc or their HKEY_ names, in any case) must
// be followed by a backslash or the end of the path; anything else answers
// 0x80000046.
//
// Value forms without a formatter: booleans and integers up to 32 bits are
// REG_DWORD (signed kinds sign-extended), 64-bit integers and date-times
// REG_QWORD, doubles 8 bytes of REG_BINARY, strings REG_SZ, byte ranges and
// vectors REG_BINARY. A reference variant stores (and reads into) the value
// it refers to; a null reference answers 0x80000046. Kinds the registry does
// not hold (null, interfaces, objects) answer 0x8000005D and store nothing;
// an empty variant stores nothing and answers 0.
//
// Missing subkeys and values answer 0x80010102, an index past the end
// 0x80010100. Made by classes 0x7000ce82 and 0x6df6c1d8.
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_node.h"

namespace zun::data_storage {

// Registry views of the open calls.
namespace registry_views {
inline constexpr std::uint8_t kDefault = 0;
inline constexpr std::uint8_t k64Bit = 1;
inline constexpr std::uint8_t k32Bit = 2;
}  // namespace registry_views

struct IRegistryStorageFactory : IObject {
  static constexpr iid_t kIid = 0x65507d11;
  // The factory also answers this id with this interface.
  static constexpr iid_t kAlternateIid = 0x7000ce82;

  // OpenWithView in the default view.
  virtual result_t Open(const char* path, IStorageNode** storage, bool create) = 0;
  // The key `path` in the view `*view` (null: the default view); with
  // `create` a missing key is created. A missing key without `create`
  // answers 0x80010102; a null path or out pointer 0x80000046.
  virtual result_t OpenWithView(const char* path, const std::uint8_t* view, bool create,
                                IStorageNode** storage) = 0;

 protected:
  ~IRegistryStorageFactory() = default;
};

}  // namespace zun::data_storage
