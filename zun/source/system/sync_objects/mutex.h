// The mutex object the sync objects factory hands out: a framework object
// over one platform mutex handle.
#pragma once

#include <memory>

#include "platform/named_mutex/named_mutex.h"
#include "zun/rtl/object.h"
#include "zun/system/sync_objects.h"

namespace zun::services {

class Mutex final : public ServiceObject<Mutex, IMutex> {
 public:
  explicit Mutex(IServiceLocator* locator) : ServiceObject(locator) {}

  // Creates the platform mutex, or opens the existing one of that name (see
  // ISyncObjectsFactory::CreateMutex). 0 or the failure code; called once.
  result_t Open(const char16_t* name) noexcept;

  // IMutex
  result_t Reserved4() noexcept override { return results::kNotImplemented; }
  result_t Lock() noexcept override;
  result_t Reserved6() noexcept override { return results::kNotImplemented; }
  result_t Lock7() noexcept override { return Lock(); }
  result_t Unlock() noexcept override;

 private:
  // Closed with the object; closing does not unlock.
  std::unique_ptr<platform::NamedMutex> handle_;
};

}  // namespace zun::services
