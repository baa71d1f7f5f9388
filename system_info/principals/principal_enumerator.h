// PrincipalEnumerator (class 0xf294e839): one principal by name or by
// identifier, or an iterator over the local or a directory domain's
// accounts.
#pragma once

#include "zun/rtl/object.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

class PrincipalEnumerator final : public ServiceObject<PrincipalEnumerator, IPrincipalEnumerator> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPrincipalEnumerator;

  explicit PrincipalEnumerator(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetPrincipalByName(const wstring_t& name, const wstring_t& domain,
                              IPrincipal** principal) noexcept override;
  result_t GetPrincipalBySid(const SidVector& sid, const wstring_t& domain,
                             IPrincipal** principal) noexcept override;
  result_t CreateIterator(const wstring_t& source, std::uint32_t kinds,
                          IPrincipalIterator** iterator) noexcept override;
};

}  // namespace zun::system_info
