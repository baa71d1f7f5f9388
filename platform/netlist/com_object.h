// The reference count and interface query of the layer's own objects, in
// the component model's order (QueryInterface first). Inside the layer only.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/netlist/network_list.h"

namespace zun::platform::detail {

// Left undefined on purpose of use: naming an interface without a specialization below in
// ComObject fails to compile once its id is needed.
template <class I>
struct InterfaceId;
// The first three numbers fill the leading Guid fields, and the eight trailing bytes pass through
// __VA_ARGS__ into the last one.
#define ZUN_INTERFACE_ID(I, d1, d2, d3, ...)                                 \
  template <>                                                                \
  struct InterfaceId<I> {                                                    \
    static constexpr Guid kValue{d1, d2, d3, {__VA_ARGS__}};                 \
  };
ZUN_INTERFACE_ID(INetworkListManager, 0xDCB00000, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B)
ZUN_INTERFACE_ID(INetwork, 0xDCB00002, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B)
ZUN_INTERFACE_ID(IEnumNetworks, 0xDCB00003, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B)
ZUN_INTERFACE_ID(INetworkConnection, 0xDCB00005, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B)
ZUN_INTERFACE_ID(IEnumNetworkConnections, 0xDCB00006, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B)
ZUN_INTERFACE_ID(IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
ZUN_INTERFACE_ID(IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
#undef ZUN_INTERFACE_ID

template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  // Answers for IUnknown and the interfaces listed as template arguments. A successful query adds
  // a reference that the caller has to release; a failed one leaves *out null and the count
  // unchanged.
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return kEPointer;
    *out = nullptr;
    // IUnknown is answered through First, so repeated queries give one identity pointer. The fold
    // then tries the Rest interfaces until one matches; each cast matters, because every base may
    // lie at a different address within the object.
    if (IsEqualGuid(iid, kIidIUnknown) || IsEqualGuid(iid, InterfaceId<First>::kValue))
      *out = static_cast<First*>(this);
    ((*out || !IsEqualGuid(iid, InterfaceId<Rest>::kValue) ? void()
                                                                 : void(*out = static_cast<Rest*>(this))),
     ...);
    if (!*out) return kENoInterface;
    AddRef();
    return kSOk;
  }
  std::uint32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Release() override {
    // The acquire-release order makes writes by other holders visible to the thread that deletes
    // the object.
    const std::uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  // Starts at 1, so whoever creates an object already owns a reference and does not call AddRef
  // for it.
  std::atomic<std::uint32_t> count_{1};
};

}  // namespace zun::platform::detail
