// IResolverTimeout and IResolverTimeoutProperty share the operation
// SetTimeout but give a null pointer different answers; a facet per
// interface sends each to its own member of the object.
//
//   class Front : public ServiceObject<Front, IForwardResolver,
//                                      TimeoutFacet<Front>, TimeoutPropertyFacet<Front>>
//   Front::SetTimeoutThroughTimeout / SetTimeoutThroughProperty / GetTimeout
#pragma once

#include "zun/network/resolver.h"

namespace zun::network_services::dns {

template <class Derived>
class TimeoutFacet : public IResolverTimeout {
 public:
  result_t SetTimeout(const std::uint32_t* timeout_ms) noexcept override {
    return static_cast<Derived*>(this)->SetTimeoutThroughTimeout(timeout_ms);
  }

 protected:
  ~TimeoutFacet() = default;
};

template <class Derived>
class TimeoutPropertyFacet : public IResolverTimeoutProperty {
 public:
  result_t SetTimeout(const std::uint32_t* timeout_ms) noexcept override {
    return static_cast<Derived*>(this)->SetTimeoutThroughProperty(timeout_ms);
  }

 protected:
  ~TimeoutPropertyFacet() = default;
};

}  // namespace zun::network_services::dns
