// ForwardResolver (class 0xf092c894): host names to address texts through
// the system's resolver, on the object's pool.
#pragma once

#include "network_services/source/dns/resolver/resolver_object.h"

namespace zun::network_services::dns {

class ForwardResolver final : public ResolverObject<ForwardResolver, IForwardResolver> {
 public:
  static constexpr clsid_t kClassId = class_ids::kForwardResolver;

  explicit ForwardResolver(IServiceLocator* locator) : ResolverObject(locator) {}

  // A name with non-ASCII characters is asked, and reported to the
  // subscribers, in its ASCII form.
  result_t Resolve(const wstring_t& host, const LookupParameters* parameters,
                   std::vector<string_t>* addresses) noexcept override;
};

}  // namespace zun::network_services::dns
