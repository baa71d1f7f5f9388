// The host's own service locator: what any host gives the module's objects,
// an allocator and a tracer. The tracer writes every record to standard
// output as "<level>\t<text>". Built on the public headers alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/rtl/trace.h"

namespace zunhost {

class HostServices final : public zun::IServiceLocator {
 public:
  HostServices();
  ~HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // The locator lives on the host's stack: counting is for the module's
  // benefit only.
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override { return --count_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override;
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t param, void** out) override;

  // References the module holds on the host's services right now.
  std::uint32_t outstanding() const;

  // Ids the host's own services do not answer go to `more` (null: none). Not
  // held: it must outlive its use here.
  void Offer(zun::IServiceLocator* more) { more_ = more; }

 private:
  class Allocator;
  class Tracer;

  std::atomic<std::uint32_t> count_{0};
  Allocator* allocator_;
  Tracer* tracer_;
  zun::IServiceLocator* more_ = nullptr;
};

}  // namespace zunhost
