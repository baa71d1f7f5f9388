// ReverseLookuper (class 0xe8e3bd9c): address texts to host names through
// the system's resolver, on the object's pool.
#pragma once

#include "network_services/source/dns/resolver/resolver_object.h"

namespace zun::network_services::dns {

class ReverseLookuper final : public ResolverObject<ReverseLookuper, IReverseLookuper> {
 public:
  static constexpr clsid_t kClassId = class_ids::kReverseLookuper;

  explicit ReverseLookuper(IServiceLocator* locator) : ResolverObject(locator) {}

  result_t Lookup(const string_t& address, const LookupParameters* parameters,
                  std::vector<wstring_t>* host_names) noexcept override;
};

// The resolvers' factory getter: 0 and the factory for 0xf092c894 and
// 0xe8e3bd9c, 0x80000043 and null for any other id.
result_t GetResolverFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::dns
