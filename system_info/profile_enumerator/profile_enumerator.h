// ProfileEnumerator (class 0xf897565b): the user profiles the machine's
// registry lists (the key ProfileList of HKLM's
// SOFTWARE\Microsoft\Windows NT\CurrentVersion, read through the registry
// storage), one principal per
// profile whose account resolves, with the profile's directory. The list
// and its count are taken when the enumerator is made.
#pragma once

#include <cstdint>
#include <string>

#include "system_info/principals/account_lookups.h"
#include "zun/data_storage/storage_node.h"
#include "zun/rtl/object.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

class ProfileEnumerator final : public ServiceObject<ProfileEnumerator, IPrincipalIterator> {
 public:
  static constexpr clsid_t kClassId = class_ids::kProfileEnumerator;

  explicit ProfileEnumerator(IServiceLocator* locator) : ServiceObject(locator) {}

  // Opens the profile list; its failures are thrown (lines 46 to 50).
  result_t Construct();

  result_t Current(IPrincipal** principal) noexcept override;
  result_t MoveNext() noexcept override;
  result_t Reset() noexcept override;

 private:
  // The name of a subkey, empty when it cannot be read.
  static std::string NameOf(data_storage::IStorageNode* node);

  InterfacePtr<data_storage::IStorageNode> list_;
  std::uint32_t count_ = 0;
  std::int64_t index_ = -1;
  SidVector sid_;  // empty: no current profile
  std::u16string directory_;
  NameAndDomain names_;
};

// The getter of both classes of the principals: 0xf294e839 and 0xf897565b.
result_t GetPrincipalsFactory(IServiceLocator* locator, clsid_t class_id,
                              IObjectFactory** factory) noexcept;

}  // namespace zun::system_info
