// LocalPrincipalIterator: the groups, then the users, of this computer
// (platform/accounts/net_accounts.h), each list read whole when the
// iterator reaches it.
#pragma once

#include <cstdint>

#include "platform/accounts/net_accounts.h"
#include "zun/rtl/object.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

class LocalPrincipalIterator final
    : public ServiceObject<LocalPrincipalIterator, IPrincipalIterator> {
 public:
  // Lists `kinds` (principal_sources, not 0).
  LocalPrincipalIterator(IServiceLocator* locator, std::uint32_t kinds)
      : ServiceObject(locator), requested_(kinds) {}
  ~LocalPrincipalIterator();

  // The second construction step: 0, or 0x80010100 when the first list
  // cannot be read.
  result_t Construct() noexcept { return Start(requested_); }
  result_t Start(std::uint32_t kinds) noexcept;

  result_t Current(IPrincipal** principal) noexcept override;
  result_t MoveNext() noexcept override;
  result_t Reset() noexcept override;

 private:
  // The next list still to read: 0, 1 when none is left.
  result_t Fetch() noexcept;
  void FreeList() noexcept;

  std::uint32_t requested_;
  platform::NetNameEntry* list_ = nullptr;
  std::int64_t index_ = -1;
  std::uint32_t entries_ = 0;
  std::uint32_t pending_ = 0;  // kinds still to list
};

}  // namespace zun::system_info
